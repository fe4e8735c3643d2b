# The two commands of the README, `make run` and `make test`, and `make install`;
# `make test-sanitize` runs the tests again under ASan and UBSan in SANITIZE_BUILD.
BUILD   ?= build
SANITIZE_BUILD ?= build-san
PREFIX  ?= /usr/local
DESTDIR ?=
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
SAMPLE  := $(BUILD)/sample

.PHONY: deps build run test test-sanitize bench sample install deb clean

deps:
	@bash tools/install-deps.sh

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

sample: build
	@test -f $(SAMPLE)/SFFAREA.DAT || $(BUILD)/make_sample_host $(SAMPLE)

run: sample
	cd $(SAMPLE) && ORVANTO_DRIVE_C=$(abspath $(SAMPLE))/drive_c \
	  ORVANTO_DRIVE_D=$(abspath $(SAMPLE))/drive_d $(abspath $(BUILD))/orvanto

test: build
	cd $(BUILD) && ctest --output-on-failure

$(SANITIZE_BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTO_SANITIZE=ON >/dev/null

test-sanitize: deps $(SANITIZE_BUILD)/Makefile
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# bin/orvanto and share/man/man1/orvanto.1 under $(DESTDIR)$(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian package (dpkg-buildpackage -us -uc -b on a copy of the tree),
# then lintian, which must find no error: $(BUILD)/deb/orvanto_*.deb.
deb: deps
	bash tools/build-deb.sh $(BUILD)/deb

bench: build
	@for b in $(BUILD)/bench/*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; \
	done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
