# Short commands of the project; each one is complete on its own on a fresh machine.
JOBS      ?= $(shell nproc)
PREFIX    ?= /usr/local
FUZZ_TIME ?= 20
CMAKE_GEN := -G Ninja

.PHONY: deps test demo install asan tsan bench fuzz format clean

deps:
	@bash scripts/install-deps.sh

build/build.ninja: | deps
	cmake $(CMAKE_GEN) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo

test: deps build/build.ninja
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)

demo: deps build/build.ninja
	cmake --build build -j $(JOBS) --target demo demo_c
	./build/tests/demo/demo
	./build/tests/demo/demo_c tests/data

# Builds the library and installs it, its headers, its pkg-config and CMake package files and the
# sample card definitions under PREFIX (lib/, include/, share/ZeltoSwitch/cards/). Installed by
# root into the system, the loader's cache is brought up to date.
install: deps build/build.ninja
	cmake --build build -j $(JOBS) --target ZeltoSwitch
	cmake --install build --prefix $(PREFIX)
	@if [ "$$(id -u)" = 0 ] && [ -z "$(DESTDIR)" ] && command -v ldconfig >/dev/null; then ldconfig; fi

# The sanitizer's alternate signal stack stays off: a thread cancelled asynchronously leaves the guard
# zones of the frame it was cancelled in marked, and the sanitizer's own end of the thread, taking
# that stack down, reads them as an overflow of its own local.
asan: deps
	cmake $(CMAKE_GEN) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZELTO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:use_sigaltstack=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The tests of threads sharing sessions and their locks, under the thread sanitizer, after the check
# that the exported functions' frames have nothing to unwind in that build too, and the unloads
# beside threads' end steps.
TSAN_TESTS := ctest -R '^ivic\.entry_frames$$' --output-on-failure && \
	ctest -j 3 -R '^ivic\.unload_beside_' --output-on-failure && \
	./tests/platform_tests --gtest_filter='SessionLock*:IviSession*:ThreadCancellation*' && \
	./tests/ivic_tests --gtest_filter='CloseWhileInUse*:IvicSession.*Thread*:ScanWaitCancel*:CancelledCall*:*CancelledOpen*:GiveBackCancellation*:ErrorRecords.EachFailure*:*StopBesideWait*:*AbortElsewhere*' && \
	./tests/driver_tests --gtest_filter='ZeltoSwitchCancellation*:*StopBesideWait*' && \
	./tests/session_life_test
tsan: deps
	cmake $(CMAKE_GEN) -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DZELTO_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target ZeltoSwitch platform_tests ivic_tests driver_tests session_life_test \
	  unload_beside_thread_end
	cd build-tsan && export ZeltoLibs=$(CURDIR)/tests/data TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$(CURDIR)/tests/tsan.supp" && \
	  $(TSAN_TESTS)

bench: deps
	cmake $(CMAKE_GEN) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZELTO_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# Builds every fuzz target with clang and runs each for FUZZ_TIME seconds on a copy of its seeds;
# a target that does not build or that crashes fails the command.
fuzz: deps
	CC=clang CXX=clang++ cmake $(CMAKE_GEN) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@for f in build-fuzz/fuzz/*_fuzz; do \
	  n=$$(basename $$f _fuzz); mkdir -p build-fuzz/corpus/$$n; \
	  cp -n fuzz/corpus/$$n/* build-fuzz/corpus/$$n/ 2>/dev/null || true; \
	  echo "== $$n"; $$f -max_total_time=$(FUZZ_TIME) -print_final_stats=1 build-fuzz/corpus/$$n || exit 1; \
	done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
