# The two set-up commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
TEST_DIR ?= build-asan
BACKEND_PORT ?= 8088
HOME_DIR ?=

.PHONY: all bootstrap build run test test-build clean format

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWP_TESTS=OFF \
	      -DWP_BACKEND_URL=http://127.0.0.1:$(BACKEND_PORT)

build: $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: bootstrap build
	@scripts/run-app $(BUILD_DIR)/bin $(BACKEND_PORT) $(if $(HOME_DIR),--home $(HOME_DIR)) $(ARGS)

$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWP_SANITIZE=ON -DWP_TESTS=ON

test-build: $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

test: bootstrap test-build
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(TEST_DIR) -j $(JOBS) --output-on-failure --timeout 300

format:
	find Platform Modules LocalBackend tests -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR)
