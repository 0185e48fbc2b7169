# make play  - install what is missing, build, start the game
# make test  - install what is missing, build, run every test (plain and sanitized)
# make bench - build and run the benchmarks, results in build/bench.json
# make bench-check - every figure of build/bench.json against bench/goals.json
# make soak - the save file under 1,000 kills mid-save (SOAK_KILLS=N for more or fewer)
# make fuzz  - build the fuzz harnesses with clang and run each for FUZZ_TIME
#              seconds (default 60); FUZZERS picks harnesses (docs/content.md)
# make web   - the browser build in build-web/ (docs/web.md); make serve-web serves it

JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
FUZZ_TIME ?= 60
FUZZERS ?= scene template tiled graph signal blackboard sprite scenario
WEB_BUILD := build-web
WEB_PORT ?= 8000
CMAKE_FLAGS ?=
# Debian's python, which has python3-selenium (another python3 may come first on PATH).
WEB_PYTHON ?= /usr/bin/python3
BENCH_REPS ?= 5
BENCH_FILTER ?= .

.PHONY: deps configure build play test test-plain test-asan test-web bench bench-check soak fuzz web web-build serve-web clean

deps:
	@sh tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/clamber

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCLAMBER_SANITIZE=ON -DCLAMBER_BENCH=OFF $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: test-plain test-asan test-web

# The browser build needs the sounds and the guide video that the desktop
# tools generate.
web: configure
	@sh tools/web/install-deps.sh
	@$(MAKE) --no-print-directory web-build

web-build:
	@cmake --build $(BUILD) -j $(JOBS) --target generate_sounds generate_video
	@JOBS=$(JOBS) sh tools/web/build.sh $(WEB_BUILD) $(BUILD)

serve-web:
	$(WEB_PYTHON) tools/web/serve.py $(WEB_BUILD) $(WEB_PORT)

# A web tool that cannot be installed fails the test; the browser test
# itself is skipped, saying why, only where Chromium cannot start.
test-web: web
	$(WEB_PYTHON) tools/web/browser_test.py $(WEB_BUILD)

# Each benchmark runs BENCH_REPS times; the goals take the median.
bench: build
	./$(BUILD)/bench/clamber_bench --benchmark_filter='$(BENCH_FILTER)' \
	  --benchmark_repetitions=$(BENCH_REPS) --benchmark_display_aggregates_only=true \
	  --benchmark_out=$(BUILD)/bench.json --benchmark_out_format=json

# Checks the last run; runs the benchmarks first when there is none or the
# programs changed since.
bench-check: build
	@[ $(BUILD)/bench.json -nt $(BUILD)/bench/clamber_bench ] && [ $(BUILD)/bench.json -nt $(BUILD)/clamber ] \
	  || $(MAKE) --no-print-directory bench
	./$(BUILD)/tools/benchcheck/bench_check bench/goals.json $(BUILD)/bench.json

# Kills a store that saves every frame at random moments and checks the
# file after each kill; not part of make test.
SOAK_KILLS ?= 1000
soak: build
	./$(BUILD)/tools/savesoak/save_soak --kills $(SOAK_KILLS)

# Not part of make test: a build folder of its own, built with clang.
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DCLAMBER_FUZZ=ON -DCLAMBER_BENCH=OFF $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TIME) $(FUZZERS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
