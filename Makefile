# The two commands a newcomer needs: `make run` and `make test`. Both install what is
# missing (as root; otherwise they print the apt-get line to run) and build first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 600
, := ,
DEPS = bash cmake/install-deps.sh
# A test that hangs fails after ten minutes instead of holding up the rest.
ctest = ctest --test-dir $(1) --output-on-failure --timeout 600 -j $(JOBS)
configure = cmake -S . -B $(1) -G Ninja $(2) $(CMAKE_FLAGS) > /dev/null && cmake --build $(1) -j $(JOBS)

.PHONY: all build run test test-main test-sanitizers test-windows windows test-fuzz fuzz bench bench-windows clean

all: build

build:
	@$(DEPS) base testapp cli
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)

run: build
	@bash testapp/run.sh $(BUILD)

# Everything: the suite, the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (and its threads tests under ThreadSanitizer), the Windows library under Wine, and a bounded
# fuzzing run.
test:
	@$(DEPS) base testapp cli memcheck fuzz windows
	$(MAKE) --no-print-directory test-main test-sanitizers test-windows test-fuzz

test-main: build
	$(call ctest,$(BUILD))

# Any sanitizer report fails its test (the build adds -fno-sanitize-recover=all). g++'s
# undefined leaves out conversions of doubles out of an integer's range and floating division
# by zero, so they are named too. Leaks inside Qt and the system libraries it loads are theirs
# and suppressed (tests/robustness/lsan.supp); strict_string_checks stays off because
# libxkbcommon, which Qt's X platform loads, trips it.
test-sanitizers:
	$(call configure,build-asan,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMA32_SANITIZE=address$(,)undefined$(,)float-cast-overflow$(,)float-divide-by-zero)
	ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/robustness/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(call ctest,build-asan)
	$(call configure,build-tsan,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMA32_SANITIZE=thread -DVORMA32_BUILD_TESTAPP=OFF)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  $(call ctest,build-tsan) -L threads

test-windows:
	@JOBS=$(JOBS) bash tests/windows/run.sh

# The Windows build without its tests: VORMA32.dll and its timing program, in build-win/.
windows:
	@$(DEPS) base windows
	$(call configure,build-win,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release -DVORMA32_BUILD_TESTS=OFF)

test-fuzz:
	@bash fuzz/run.sh 60

# make fuzz FUZZ_SECONDS=3600 FUZZ_JOBS=8: longer, with several processes sharing the corpus.
fuzz:
	@$(DEPS) base fuzz
	@FUZZ_JOBS=$(or $(FUZZ_JOBS),$(shell echo $$(( $$(nproc) / 2 > 1 ? $$(nproc) / 2 : 1 )))) bash fuzz/run.sh $(FUZZ_SECONDS)

bench:
	@$(DEPS) base bench
	@bash bench/run.sh

# VORMA32.dll's ns per call under Wine, for a clean host and a Delphi-like one.
bench-windows: windows
	@cmake --build build-win --target bench_windows

clean:
	rm -rf $(BUILD) build-*
