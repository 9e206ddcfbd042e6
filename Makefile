# make play: build the game and its terminal front end, and play.   make test: every test.
# make windows: marutebo.exe and the zip for Windows players, cross-built with MinGW-w64.
# make web: the game in a web page (build-web/site/, static files), served on 127.0.0.1.
# make board: the board of the day's server, on its default SQLite database, on 127.0.0.1.
# Each installs what it needs from Debian's packages first.

# The build trees are CMake's presets (CMakePresets.json): build, asan, play, windows, web,
# fuzz; `cmake --preset NAME` and `ctest --preset unit` work without make too.
PLAY_BUILD := build-play
WEB_BUILD  := build-web
JOBS       ?= 2

FUZZ_SECONDS ?= 60
# The newest entry's of debian/changelog, as the build takes it.
VERSION := $(shell scripts/version)

.PHONY: play play-build deb test build board build-asan windows windows-tests web web-site \
        web-packages web-test-packages fuzz clean

# Only the game, the front end and the manual pages (so that cmake --install works after it),
# quietly: the build's output is shown when it fails.
play: play-build
	@$(PLAY_BUILD)/marutebo-play

play-build:
	@scripts/install-deps play
	@[ -x $(PLAY_BUILD)/marutebo-play ] || echo "ビルドしています (building the game: a minute or so the first time)"
	@mkdir -p $(PLAY_BUILD)
	@{ cmake --preset play && cmake --build --preset play -j $(JOBS); } \
	   > $(PLAY_BUILD)/build.log 2>&1 || { cat $(PLAY_BUILD)/build.log; exit 1; }

# The Debian packages, source and binary, made by dpkg-buildpackage in build-deb/; ends with the
# line that installs the package.
deb:
	@scripts/install-deps deb
	@JOBS=$(JOBS) scripts/build-deb build-deb

build:
	@scripts/install-deps build
	cmake --preset build
	cmake --build --preset build -j $(JOBS)

# The board of the day as `marutebo-board` runs it with no options: on 127.0.0.1:8040, its
# database sqlite:board.sqlite in ~/.local/state/marutebo/. It prints its address; Ctrl-C ends it.
board:
	@scripts/install-deps build
	@mkdir -p build
	@{ cmake --preset build && cmake --build --preset build -j $(JOBS) --target marutebo-board; } \
	   > build/board-build.log 2>&1 || { cat build/board-build.log; exit 1; }
	@build/marutebo-board

# The sanitizer build is the Clang build: every test runs with GCC (above) and with Clang.
build-asan:
	@scripts/install-deps build
	@scripts/install-deps clang
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

# Static: the exe runs with no DLL beside it. The zip holds it, the README and the licence.
windows:
	@scripts/install-deps windows
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	@echo "Windows 用の zip ができました (the zip for Windows players):" \
	    "build-windows/marutebo-$(VERSION)-win64.zip"

# The Windows save tests, run under wine by make test: a tree of their own, since GoogleTest
# needs MinGW-w64's POSIX threads variant and the game is built without it.
windows-tests:
	@scripts/install-deps windows-tests
	cmake --preset windows-tests
	cmake --build --preset windows-tests -j $(JOBS)

# The page's own packages as the lock file pins them (npm ci, again only when the lock file
# changed); the tests' packages (puppeteer-core, axe-core) are make test's alone.
web-packages:
	@scripts/install-deps web
	@[ web/node_modules/.package-lock.json -nt web/package-lock.json ] || \
	    { cd web && npm ci --omit=dev --no-audit --no-fund; }

web-test-packages:
	@scripts/install-deps web
	@[ -d web/node_modules/puppeteer-core ] && \
	    [ web/node_modules/.package-lock.json -nt web/package-lock.json ] || \
	    { cd web && npm ci --no-audit --no-fund; }

# The game compiled by emscripten and the site put together. Debian's emscripten finds its
# JavaScript modules under /usr/share/nodejs.
# BOARD=URL: a site that offers games of the day to that board of the day and lists its day
# (the board's --allow-origin names the site's origin).
BOARD ?=
web-site: web-packages
	cmake --preset web
	cmake --build --preset web -j $(JOBS)
	web/build-site $(WEB_BUILD)/game $(WEB_BUILD)/site $(BOARD)

web: web-site
	@node web/serve.mjs $(WEB_BUILD)/site

# The plain build's tests with GCC (the Windows build's under wine among them), a short
# fuzzing run, then every test again built by Clang under the sanitizers. Everything the tests use is installed before
# the first build configures them.
test:
	@scripts/install-deps test
	@$(MAKE) --no-print-directory build build-asan windows windows-tests web-test-packages web-site
	ctest --preset build
	@$(MAKE) --no-print-directory fuzz
	ctest --preset asan

# Each fuzz target for FUZZ_SECONDS of a core, side by side (a short run in make test; longer
# by hand).
fuzz:
	@scripts/install-deps fuzz
	fuzz/run $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-play build-windows build-windows-tests build-web build-fuzz build-release build-deb
