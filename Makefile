# make play: build the game and play it.   make test: build and run every test.
# Both install what they need from Debian's packages on first use.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= 2

FUZZ_SECONDS ?= 60

.PHONY: play test build build-asan fuzz clean

play: build
	@scripts/install-deps play
	@MARUTEBO=$(BUILD)/marutebo scripts/marutebo-play

build:
	@scripts/install-deps build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMARUTEBO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The plain build's tests, a short fuzzing run, then every test again under the sanitizers.
test: build build-asan
	@scripts/install-deps test
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (a short run in make test; longer by hand).
fuzz:
	@scripts/install-deps fuzz
	fuzz/run $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
