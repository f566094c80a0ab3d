# The two commands a newcomer needs: `make run` and `make test`. Both install what is
# missing (as root; otherwise they print the apt-get line to run) and build first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 600
, := ,
DEPS = bash cmake/install-deps.sh
configure = cmake -S . -B $(1) -G Ninja $(2) $(CMAKE_FLAGS) > /dev/null && cmake --build $(1) -j $(JOBS)

.PHONY: all build run test test-main test-sanitizers test-windows test-fuzz fuzz bench clean

all: build

build:
	@$(DEPS) base testapp cli
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)

run: build
	@bash testapp/run.sh $(BUILD)

# Everything: the suite, the suite again under sanitizers, the Windows library under Wine,
# and a bounded fuzzing run.
test:
	@$(DEPS) base testapp cli locales fuzz windows
	$(MAKE) --no-print-directory test-main test-sanitizers test-windows test-fuzz

test-main: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitizers:
	$(call configure,build-asan,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMA32_SANITIZE=address$(,)undefined)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	$(call configure,build-tsan,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMA32_SANITIZE=thread -DVORMA32_BUILD_TESTAPP=OFF)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L threads

test-windows:
	@if [ -f tests/windows/run.sh ]; then bash tests/windows/run.sh; else echo "test-windows: not set up yet"; fi

test-fuzz:
	@if [ -f fuzz/run.sh ]; then bash fuzz/run.sh 60; else echo "test-fuzz: not set up yet"; fi

fuzz:
	@$(DEPS) base fuzz
	@bash fuzz/run.sh $(FUZZ_SECONDS)

bench:
	@$(DEPS) base bench
	@bash bench/run.sh

clean:
	rm -rf $(BUILD) build-*
