#!/bin/sh
# The census of damaged books at benchmark size: CHECK_CENSUS_FILES files
# (2500 unless given) drawn on each of the two books, against PRAGMA
# integrity_check and the engine's check. Run from the build folder:
#   sh ../bench/check_census.sh [seed]
# Each line "[ census ] …" gives the files, what each check refused and the
# faults of the pass (files it called sound that either check refuses).
set -eu
files=${CHECK_CENSUS_FILES:-2500}
seed=${1:-20261228}
date -u +%Y-%m-%dT%H:%M:%SZ
CHECK_CENSUS_FILES=$files CHECK_CENSUS_SEED=$seed QT_QPA_PLATFORM=offscreen \
  ./tests/platform/db/test_check_census --gtest_filter='Books/*' | grep -E '^\[ census \]|FAILED|PASSED|^seed|^  seed'
