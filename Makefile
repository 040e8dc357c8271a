# make run: builds the editor and starts it in examples/.  make test: builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

BUILD_PACKAGES = cmake make g++ pkg-config libpng-dev libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core \
	libgif-dev libtinyxml2-dev nlohmann-json3-dev zlib1g-dev libcli11-dev libimagequant-dev
TEST_PACKAGES = $(BUILD_PACKAGES) googletest libgtest-dev libgif-dev giflib-tools imagemagick \
	xvfb xdotool x11-apps clang libclang-rt-dev libbenchmark-dev gcc tiled

.PHONY: run test build build-deps test-deps clean

run: build-deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd examples && ../$(BUILD)/tilemap13

test: test-deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

build-deps:
	@tools/need-packages $(BUILD_PACKAGES)

test-deps:
	@tools/need-packages $(TEST_PACKAGES)

clean:
	rm -rf $(BUILD)
