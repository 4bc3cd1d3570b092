# Two commands do everything on a fresh Debian machine:
#   make run    set up, build, start Tarvo on the demo device world
#   make test   set up, build, run every test through CTest
# SANITIZE=address (address + undefined behaviour) or SANITIZE=thread picks a sanitizer build.

SHELL      := /bin/bash
SANITIZE   ?=
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

ifeq ($(SANITIZE),)
BUILD_DIR  ?= build
else
BUILD_DIR  ?= build-$(SANITIZE)
endif

ifeq ($(CI),true)
WERROR := ON
else
WERROR ?= OFF
endif

DEB_PACKAGES := cmake ninja-build g++ pkg-config make \
	qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6sql6-sqlite \
	libtinyxml-dev libavcodec-dev libavutil-dev libswscale-dev libavformat-dev \
	libxcb1-dev libxcb-image0-dev libxcb-shm0-dev libxcb-xtest0-dev openbox metacity icewm jwm marco mate-settings-daemon-common dbus-daemon \
	libgtest-dev libgmock-dev googletest \
	sqlite3 libxml2-utils xvfb xauth clang-format strace \
	qt6-l10n-tools qt6-tools-dev qt6-translations-l10n \
	python3 librsvg2-bin breeze-icon-theme fonts-noto-core libzbar-dev \
	mount e2fsprogs ntfs-3g exfat-fuse exfatprogs

.PHONY: all deps configure build test run bench screens clean format check-format translations

all: build

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -z "$$missing" ]; then echo "deps: all Debian packages present"; \
	elif [ "$$(id -u)" = 0 ]; then echo "deps: installing$$(printf ' %s' $$missing)"; \
		apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	else echo "deps: missing packages; run as root:"; echo "  sudo apt-get install -y$$(printf ' %s' $$missing)"; exit 1; fi

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DPELKO_WERROR=$(WERROR) -DPELKO_SANITIZE=$(SANITIZE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build check-format
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300 \
		|| { $(CURDIR)/tools/ci/failures.sh $(abspath $(BUILD_DIR)); exit 1; }

run: build
	@if [ -x $(BUILD_DIR)/bin/Tarvo ]; then \
		$(BUILD_DIR)/bin/Tarvo --world platform/devsim/worlds/demo.json; \
	else \
		echo "Tarvo is not there yet: the program's start-up is not built. Everything else was built into $(BUILD_DIR)/."; \
	fi

# The live view benchmark ends with a soak of SOAK_SECONDS (default 600) and writes bench/REPORT.md.
SOAK_SECONDS ?= 600
bench: build
	PELKO_SOAK_SECONDS=$(SOAK_SECONDS) cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)

# Pictures of the program's widgets for review, under Xvfb: $(BUILD_DIR)/screens/index.md.
screens: build
	tools/screens/run_screens.sh $(BUILD_DIR)/bin/tarvo_screens $(BUILD_DIR)/screens

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails when a tracked source file differs from what clang-format makes of it.
check-format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build build-address build-thread

# Refreshes the program's translation sources with the texts the code has now; new texts come in
# unfinished (shown in English) until someone translates them.
translations:
	/usr/lib/qt6/bin/lupdate -silent -no-obsolete -locations none -I . gui -ts gui/tarvo/translations/*.ts
