# Front door for the common tasks; everything real is in CMake.
JOBS ?= $(shell nproc)
BUILD ?= build
# The build directory as an absolute path, for what runs elsewhere (a test's own directory).
ABS_BUILD = $(abspath $(BUILD))
# ctest's slots, as the resources of a file it is given (written afresh for each run of the
# tests). "cpu": twice as many as there are processors, since an end-to-end test sleeps much of
# its time (a lock, a console, a timer) and takes one, and a unit test, which keeps its processor
# busy, takes two. "waits": the tests that only wait ten seconds or so (cmake/test-costs.cmake),
# which leave their processor to the others meanwhile. "table": what keeps the tests that read
# the kernel's table of locks apart from the one that floods it, which takes all of them (as
# many as cmake/test-costs.cmake says).
CPU_SLOTS ?= $(shell echo $$((2 * $(JOBS))))
WAIT_SLOTS ?= $(shell echo $$((4 * $(JOBS) + 8)))
TABLE_SLOTS = 8
SLOTS = $(ABS_BUILD)/test-slots.json
CTEST = ctest --resource-spec-file $(SLOTS) -j $(shell echo $$(($(CPU_SLOTS) + $(WAIT_SLOTS))))
# The builds below run make again through CMake; their directory changes are no news.
MAKEFLAGS += --no-print-directory
# Every build of the project's own treats a compiler's warning as an error.
WERROR = -DGALDERN_WERROR=ON

# The toolchain file of a cross build, given at its first configure only: CMake warns of one
# given again to a build that has it.
TOOLCHAIN = $(if $(wildcard $(1)/CMakeCache.txt),,-DCMAKE_TOOLCHAIN_FILE=$(2))

.PHONY: FORCE bench docs demo test test-clang test-sanitize test-cross end-to-end-tests test-windows windows \
  package test-package test-readme fuzz clean

# A Release build run on the sample BBS of examples/demo-bbs, laid out in build/demo. Only the
# run's own console shows (and any build error).
demo:
	@cmake -S . -B $(BUILD)/release $(WERROR) -DCMAKE_BUILD_TYPE=Release -DGALDERN_TESTS=OFF > /dev/null
	@cmake --build $(BUILD)/release -j $(JOBS) --target all galdern-mkbbs > /dev/null
	@rm -rf $(BUILD)/demo
	@$(BUILD)/release/galdern-mkbbs examples/demo-bbs/layout.txt examples/demo-bbs/users.csv $(BUILD)/demo
	@echo "$(BUILD)/demo\$$ galdern"
	@cd $(BUILD)/demo && ../release/galdern
	@echo "The reports are in $(BUILD)/demo/TXT/; one as a caller sees it:" \
	  "$(BUILD)/release/galdern-view $(BUILD)/demo/TXT/Inicial.Ans"

# The pictures in docs/ of what callers see, from the sample BBS (needs chromium).
docs: demo
	cmake --build $(BUILD)/release -j $(JOBS) --target galdern-view
	tools/make-docs $(BUILD)/release/galdern-view $(BUILD)/demo

# Speed and memory at the largest BBS, of the static program that ships; not part of the tests
# (see bench/README.md).
bench:
	cmake -S . -B $(BUILD)/bench $(WERROR) -DCMAKE_BUILD_TYPE=Release -DGALDERN_TESTS=OFF -DGALDERN_BENCH=ON \
	  -DGALDERN_STATIC=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	$(BUILD)/bench/galdern_micro_bench
	bench/run $(BUILD)/bench

$(SLOTS): FORCE
	@mkdir -p $(@D)
	@printf '{"version": {"major": 1, "minor": 0}, "local": [{%s, %s, %s}]}\n' \
	  '"cpu": [{"id": "0", "slots": $(CPU_SLOTS)}]' '"waits": [{"id": "0", "slots": $(WAIT_SLOTS)}]' \
	  '"table": [{"id": "0", "slots": $(TABLE_SLOTS)}]' > $@.$$$$ && mv $@.$$$$ $@
FORCE:

# Every test, on a Debug build.
test: $(SLOTS)
	cmake -S . -B $(BUILD)/debug $(WERROR) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)/debug -j $(JOBS)
	$(CTEST) --test-dir $(BUILD)/debug --output-on-failure; status=$$?; \
	  tools/skip-reasons $(BUILD)/debug; exit $$status

# Every test again, built with clang: its warnings are errors too.
test-clang: $(SLOTS)
	CXX=clang++ cmake -S . -B $(BUILD)/clang $(WERROR) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)/clang -j $(JOBS)
	$(CTEST) --test-dir $(BUILD)/clang --output-on-failure; status=$$?; \
	  tools/skip-reasons $(BUILD)/clang; exit $$status

# The end-to-end tests, a program of this machine that runs the programs under test.
end-to-end-tests:
	cmake -S . -B $(BUILD)/debug $(WERROR) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)/debug -j $(JOBS) --target galdern_end_to_end_tests

# Every test on the other CPUs a BBS runs on: each cross build's unit tests, then the end-to-end
# tests against its programs, all linked static and run under qemu-user as they ship (no binfmt
# handler, no library prefix), on each CPU model of the table (QEMU_CPU tells the emulator
# which). s390x is big-endian.
CROSS_CPUS ?= arm64 armhf i386 s390x
COMMA := ,
# The GNU triple, the emulator and the CPU models of a CPU, from the one table of CPUs.
TRIPLE = $(shell awk '$$1 == "$(1)" { print $$2 }' cmake/cpus.txt)
QEMU = $(shell awk '$$1 == "$(1)" { print $$4 }' cmake/cpus.txt)
MODELS = $(subst $(COMMA), ,$(shell awk '$$1 == "$(1)" { print $$5 }' cmake/cpus.txt))
# The four builds go side by side; their passes then run one at a time, each with every slot:
# much of a pass waits on locks and timers, and passes side by side would put one pass's timed
# waits under the others' load.
test-cross: end-to-end-tests
	$(MAKE) -j $(words $(CROSS_CPUS)) --output-sync=target $(addprefix cross-build-,$(CROSS_CPUS))
	set -e; $(foreach cpu,$(CROSS_CPUS),$(MAKE) test-cross-$(cpu);)
cross-build-%:
	cmake -S . -B $(BUILD)/cross-$* $(WERROR) \
	  $(call TOOLCHAIN,$(BUILD)/cross-$*,cmake/$(call TRIPLE,$*).cmake) \
	  -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)/cross-$* -j $(JOBS)
test-cross-%: cross-build-% end-to-end-tests $(SLOTS)
	for model in $(call MODELS,$*); do \
	  if [ "$$model" = - ]; then unset QEMU_CPU; else export QEMU_CPU=$$model; fi; \
	  echo "== $* programs on CPU model $$model"; \
	  ctest --test-dir $(BUILD)/cross-$* --output-on-failure -j $(JOBS) || exit 1; \
	  GALDERN_RUNNER="$(call QEMU,$*)" \
	    GALDERN_BINARY=$(ABS_BUILD)/cross-$*/galdern \
	    GALDERN_VIEW_BINARY=$(ABS_BUILD)/cross-$*/galdern-view \
	    $(CTEST) --test-dir $(BUILD)/debug -L end_to_end --output-on-failure || exit 1; \
	done

# galdern.exe for 64-bit Windows, one file with no DLLs beside it.
windows:
	cmake -S . -B $(BUILD)/windows $(WERROR) $(call TOOLCHAIN,$(BUILD)/windows,cmake/mingw-w64.cmake) \
	  -DCMAKE_BUILD_TYPE=Release -Wno-dev
	cmake --build $(BUILD)/windows -j $(JOBS)

# The unit tests and the end-to-end tests against galdern.exe, under Wine (headless).
WINE_ENV = WINEPREFIX=$(ABS_BUILD)/wineprefix WINEDEBUG=-all
test-windows: windows end-to-end-tests
	$(WINE_ENV) wineboot --init >/dev/null 2>&1 || true
	$(WINE_ENV) ctest --test-dir $(BUILD)/windows --output-on-failure
	$(WINE_ENV) GALDERN_RUNNER=wine GALDERN_BINARY=$(ABS_BUILD)/windows/galdern.exe \
	  ctest --test-dir $(BUILD)/debug -L end_to_end --output-on-failure -j $(JOBS)
	$(WINE_ENV) wineserver -k || true

# Every download into build/package/: a Debian package and a static tarball per Linux CPU
# (amd64, arm64, armhf, i386), 64- and 32-bit Windows zips, and SHA256SUMS (tools/make-dist).
package:
	tools/make-dist $(BUILD)

# Each download checked as a sysop uses it (tools/test-dist), then what only the amd64 package
# shows on this machine: its man pages, and the units of an install from source.
AMD64_ROOT = $(BUILD)/dist-test/deb-amd64
test-package: package end-to-end-tests
	tools/test-dist $(BUILD)
	tools/test-unit $(BUILD)
	grep -q '^License: Expat$$' $(AMD64_ROOT)/usr/share/doc/galdern/copyright
	rm -rf $(BUILD)/install-root
	# Installed from source the units go beneath the prefix, not where the package puts them.
	cmake -S . -B $(BUILD)/dist-static-amd64 -DGALDERN_UNIT_DIR=lib/systemd/system >/dev/null
	DESTDIR=$(ABS_BUILD)/install-root cmake --install $(BUILD)/dist-static-amd64 \
	  --prefix /usr/local >/dev/null
	test -x $(BUILD)/install-root/usr/local/bin/galdern
	grep -qx 'ExecStart=/usr/local/bin/galdern' \
	  $(BUILD)/install-root/usr/local/lib/systemd/system/galdern@.service
	if LC_ALL=C man -l $(AMD64_ROOT)/usr/share/man/man1/galdern.1.gz | col -b | \
	  grep -E 'Dir(users|Ranking|Inicial)'; then echo "man page: names run together"; exit 1; fi
	LC_ALL=C.UTF-8 man -l $(AMD64_ROOT)/usr/share/man/man1/galdern.1.gz | col -b | \
	  grep -q '■ Generando'
	# The unit's exposure at most 2.0 (systemd counts the threshold in tenths).
	systemd-analyze security --offline=yes --threshold=20 --root=$(AMD64_ROOT) \
	  galdern@srv-bbs.service > $(BUILD)/unit-security.txt || \
	  { cat $(BUILD)/unit-security.txt; exit 1; }
	for page in $(AMD64_ROOT)/usr/share/man/man1/*.1.gz; do \
	  if LC_ALL=C man --warnings -l $$page 2>&1 >/dev/null | grep .; then exit 1; fi; \
	done

# The README's lines from source, as written, with g++ and with clang, into a scratch prefix.
test-readme: end-to-end-tests
	tools/test-readme $(BUILD)

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: $(SLOTS)
	cmake -S . -B $(BUILD)/sanitize $(WERROR) -DCMAKE_BUILD_TYPE=Debug -DGALDERN_SANITIZE=ON
	cmake --build $(BUILD)/sanitize -j $(JOBS)
	$(CTEST) --test-dir $(BUILD)/sanitize --output-on-failure; status=$$?; \
	  tools/skip-reasons $(BUILD)/sanitize; exit $$status

# Each fuzzer for FUZZ_SECONDS, starting from seeds made by the fixture tool. The corpora grow in
# build/fuzz/corpus and are kept between runs; findings land in build/fuzz/findings.
FUZZ_SECONDS ?= 60
fuzz:
	CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(WERROR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGALDERN_FUZZ=ON -DGALDERN_TESTS=OFF
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	fuzz/run $(BUILD)/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
