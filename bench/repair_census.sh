#!/bin/sh
# The census of 修复数据 over lost writes at benchmark size: REPAIR_CENSUS_SEEDS
# saves (200 unless given) on books of 19,000 and 25,000 bills (either side
# of the 20,000 rows kept to be told; REPAIR_CENSUS_BILLS to choose), each a
# bill's change, deletion or a new bill with one or two of the pages it wrote
# put back, or the table's page beside an index root that lost its cells. Run
# from the build folder:
#   sh ../bench/repair_census.sh [seed]
# Each line "[ census ] …" gives the answers and the repairs done over a lost
# change of an indexed column (those no check could see counted apart).
set -eu
seeds=${REPAIR_CENSUS_SEEDS:-200}
bills=${REPAIR_CENSUS_BILLS:-19000,25000}
seed=${1:-20261228}
date -u +%Y-%m-%dT%H:%M:%SZ
REPAIR_CENSUS_SEEDS=$seeds REPAIR_CENSUS_BILLS=$bills REPAIR_CENSUS_SEED=$seed QT_QPA_PLATFORM=offscreen \
  ./tests/tools/test_tools --gtest_filter='RepairStaleSaveTest.Census*' | grep -E '^\[ census \]|FAILED|PASSED|^save '
