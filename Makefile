# The two commands a newcomer needs: `make run` and `make test`. Both install what is
# missing (as root) and build first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
SAMPLES = "sin(1.5 * pi) + 2 ^ 3" \
          "a=123, aae=0.4*a, aae+(a+sin(pi))*4^5*ln(exp(56))%11" \
          "a=123, b=0.4*a, b+(a+sin(pi))*4^5*ln(exp(56))%11"

.PHONY: all deps build test run clean

all: build

deps:
	@bash cmake/install-deps.sh base

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	$(BUILD)/cli/vorma $(SAMPLES)

clean:
	rm -rf build build-*
