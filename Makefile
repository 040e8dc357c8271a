# make run: builds the editor and starts it in build/play/ on a copy of the examples.
# make test: builds and runs every test.  make package: the Debian package in build/.
# make pictures: makes the guide's pictures and the icon anew.
BUILD ?= build
JOBS ?= $(shell nproc)

BUILD_PACKAGES = cmake make g++ pkg-config libpng-dev libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core \
	libgif-dev libtinyxml2-dev nlohmann-json3-dev zlib1g-dev libcli11-dev libimagequant-dev \
	scdoc dpkg-dev file
TEST_PACKAGES = $(BUILD_PACKAGES) googletest libgtest-dev libgif-dev giflib-tools imagemagick \
	xvfb xdotool x11-apps x11-xkb-utils clang libclang-rt-dev libbenchmark-dev gcc tiled lintian man-db

.PHONY: run test package pictures build-deps test-deps clean

# The editor saves into the folder it works in: build/play/, so the repository stays
# clean. Files already there (the user's own) are kept.
run: build-deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	mkdir -p $(BUILD)/play
	@for f in examples/*; do [ -e $(BUILD)/play/$${f##*/} ] || cp $$f $(BUILD)/play/; done
	$(BUILD)/tilemap13 $(BUILD)/play

test: test-deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

package: build-deps
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

pictures: build-deps
	@tools/need-packages imagemagick xvfb xdotool
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target tilemap13-headless tilemap13
	tools/make-pictures.sh $(BUILD)/tilemap13-headless
	tools/make-window-picture.sh $(BUILD)/tilemap13

build-deps:
	@tools/need-packages $(BUILD_PACKAGES)

test-deps:
	@tools/need-packages $(TEST_PACKAGES)

clean:
	rm -rf $(BUILD)
