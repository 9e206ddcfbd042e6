# make play: build the game and its terminal front end, and play.   make test: every test.
# Both install what they need from Debian's packages first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
PLAY_BUILD ?= build-play
JOBS       ?= 2

FUZZ_SECONDS ?= 60

.PHONY: play test build build-asan fuzz clean

# Only the game and the front end, quietly: the build's output is shown when it fails.
play:
	@scripts/install-deps play
	@mkdir -p $(PLAY_BUILD)
	@{ cmake -S . -B $(PLAY_BUILD) -DCMAKE_BUILD_TYPE=Release -DMARUTEBO_TESTS=OFF && \
	   cmake --build $(PLAY_BUILD) -j $(JOBS) --target marutebo marutebo-play; } \
	   > $(PLAY_BUILD)/build.log 2>&1 || { cat $(PLAY_BUILD)/build.log; exit 1; }
	@$(PLAY_BUILD)/marutebo-play

build:
	@scripts/install-deps build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan:
	@scripts/install-deps build
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMARUTEBO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The plain build's tests, a short fuzzing run, then every test again under the sanitizers.
# Everything the tests use is installed before the first build configures them.
test:
	@scripts/install-deps test
	@$(MAKE) --no-print-directory build build-asan
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (a short run in make test; longer by hand).
fuzz:
	@scripts/install-deps fuzz
	fuzz/run $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PLAY_BUILD) build-fuzz
