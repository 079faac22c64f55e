# Each target first installs the Debian packages that it lacks. The real work is CMake's.

LINUX_PACKAGES := g++ cmake ninja-build ccache lld libxml2-dev libsqlite3-dev libgtest-dev \
  libgmock-dev libbenchmark-dev pkgconf
WINDOWS_PACKAGES := cmake ninja-build ccache g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
  wine wine64 googletest gcc tcl xz-utils
CLANG_PACKAGES := clang libclang-rt-dev clang-format clang-tidy
# What runs the product, the 32-bit DLL, under Wine. With WIN32_SUITE=skip, `make windows` builds it
# and checks its tables without running it.
WIN32_PACKAGES := wine32:i386
WIN32_SUITE ?= run

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
DEMO_PRESET ?= release
SANITIZER_FLAGS_asan := -fsanitize=address,undefined
SOURCES = $(shell find include platform peers frame content backup transfer simulator examples \
  tests bench -name '*.cpp' -o -name '*.c' -o -name '*.h' 2>/dev/null)

build = cmake --preset $(1) --log-level=WARNING >/dev/null && ninja -C build/$(1) -j$(JOBS) $(2)
# Wine's server and the prefix's own programs, started apart before the tests: started by a test,
# they would hold CTest's output pipe until they end, 30 s after the last program. The same for the
# prefixes that test programs have of their own, which the build lists.
wine_apart = cmake/$(1) wineboot </dev/null >/dev/null 2>&1 && \
  while read -r prefix; do WINEPREFIX=$$prefix cmake/$(1) wineboot </dev/null >/dev/null 2>&1 & \
  done <build/$(2)/wine-prefixes.txt; wait
run_tests = ctest --test-dir build/$(1) -j$(JOBS) --output-on-failure --no-tests=error
# The sweep's rows over every content at once fail each of thousands of phone calls in turn, and
# take many minutes each: `make sweep` runs them, apart from the everyday suite, each row in a
# program of its own, SWEEP_JOBS at a time. A row's program takes up to a GB or two under ASan.
# tests/system/long_rows.txt names them once, as a test filter.
SWEEP_FILTER := $(shell cat tests/system/long_rows.txt)
LONG_SWEEP_ROWS := $(subst :,|,$(subst *,,$(SWEEP_FILTER)))
SWEEP_JOBS ?= 2

.PHONY: demo readme test sweep release windows tsan fuzz bench format check-format lint check \
  linux-packages windows-packages clang-packages
.NOTPARALLEL:

demo: linux-packages
	$(call build,$(DEMO_PRESET),examples simulator)
	examples/demo build/$(DEMO_PRESET)

# The README's example, as the README runs it, against the phones that the demo left.
readme:
	cmake/check-readme build/$(DEMO_PRESET) $(SANITIZER_FLAGS_$(DEMO_PRESET))

test: linux-packages
	$(call build,asan)
	$(call run_tests,asan) --exclude-regex '$(LONG_SWEEP_ROWS)'
	cmake/check-install build/asan $(SANITIZER_FLAGS_asan)

sweep: linux-packages
	$(call build,asan,system_tests)
	@rm -rf build/asan/sweep && mkdir -p build/asan/sweep && \
	build/asan/bin/system_tests --gtest_list_tests --gtest_filter='$(SWEEP_FILTER)' \
	  | awk '/^[^ ]/ { suite = $$1 } /^  / { print suite $$1 }' \
	  | xargs -P $(SWEEP_JOBS) -I '{}' sh -c 'build/asan/bin/system_tests --gtest_brief=1 \
	      --gtest_filter={} >"build/asan/sweep/$$(echo {} | tr / .).log" 2>&1 \
	      && echo "passed {}" || { cat "build/asan/sweep/$$(echo {} | tr / .).log"; exit 1; }'

release: linux-packages
	$(call build,release,examples simulator)

windows: windows-packages
	$(call build,win32)
	cmake/check-dll i686-w64-mingw32 build/win32/bin/QVAPI.dll
ifneq ($(WIN32_SUITE),skip)
	@cmake/runs-32-bit || { echo "The 32-bit suite cannot run here;" \
	  "make windows WIN32_SUITE=skip leaves it out."; exit 1; }
	$(call wine_apart,wine32,win32)
	$(call run_tests,win32)
	examples/demo build/win32 cmake/wine32
endif
	$(call build,win64)
	cmake/check-dll x86_64-w64-mingw32 build/win64/bin/QVAPI.dll
	$(call wine_apart,wine,win64)
	$(call run_tests,win64)
	examples/demo build/win64 cmake/wine

tsan: linux-packages
	$(call build,tsan)
	$(call run_tests,tsan) --exclude-regex FaultSweep  # single-threaded, and slow there

fuzz: linux-packages clang-packages
	$(call build,fuzz,fuzzers)
	tests/fuzz/run build/fuzz $(FUZZ_SECONDS)

# One program at a time, each writing its results for the table of goals at the end.
bench: linux-packages
	@cmake/install-packages rsync unison python3
	$(call build,release,benchmarks)
	rm -rf build/release/bench-results && mkdir -p build/release/bench-results
	set -e; for program in build/release/bin/*_bench; do \
	  $$program --benchmark_out=build/release/bench-results/$${program##*/}.json; done
	python3 bench/goals.py build/release/bench-results/*.json

format: clang-packages
	@clang-format -i $(SOURCES)

check-format: clang-packages
	@clang-format --dry-run -Werror $(SOURCES)

lint: linux-packages clang-packages
	cmake --preset fuzz --log-level=WARNING >/dev/null
	run-clang-tidy -quiet -j$(JOBS) -p build/fuzz '^$(CURDIR)/(platform|frame|content|backup|transfer)/' \
	  >build/lint.log 2>&1 || { grep -A3 -E 'error:|warning:' build/lint.log; exit 1; }

# The demo borrows the build of the tests, which spares a whole one.
check: DEMO_PRESET = asan
check: FUZZ_SECONDS = 10
check: check-format test demo readme windows tsan fuzz lint

linux-packages:
	@cmake/install-packages $(LINUX_PACKAGES)
windows-packages:
	@cmake/install-packages $(WINDOWS_PACKAGES) $(if $(filter skip,$(WIN32_SUITE)),,$(WIN32_PACKAGES))
clang-packages:
	@cmake/install-packages $(CLANG_PACKAGES)
