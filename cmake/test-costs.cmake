# Included by ctest after the end-to-end tests are listed. Each test that waits nine seconds or
# more (a lock held for good, a console or reader that keeps the run waiting) gets:
# - its seconds as its COST, so that ctest starts it first and a run of the suite on few cores
#   does not end with it alone;
# - one slot of the resource "waits" instead of one of "cpu": asleep, it leaves its processor to
#   the others (the slots are in the resource file the Makefile gives ctest; without one,
#   ctest ignores them and counts -j alone).
# A pattern matches a test's name, each of its instances included; ctest's own timings of a
# build that ran before take over from these costs.
set(galdern_test_costs
  "^OutsideFaultTest\\.ASteadyReaderSlowerThanTenSeconds=23"
  "^FailingRunTest\\.AFileHeldWithoutSharingByAnotherWindowsProgram=21"
  "^LockWaitTest\\.ALockLetGoForAnInstantIsTakenAtOnce=16"
  "/FailingMachineryTest\\.=12"
  "/FifoReportTest\\.EachStallOfTheReaderGetsTenSeconds=12"
  "/NasShareLockTest\\.AnotherProgramsLockOnAReportIsWaitedForThenFails=10"
  "/NasShareTest\\.AReportLinkedOutOfTheShareToAHeldFileIsWaitedForThenFails=10"
  "/ConsoleMachineryTest\\.=10"
  "/RefusedAfterHeldTest\\.=10"
  "/LockTest\\.ALockHeldForGoodIsPermissionDenied=10"
  "/UnreadConsoleTest\\.=10"
  "/LockHolderNamedTest\\.=10"
  "/LeaseTest\\.ALeaseNeverGivenBack=10"
  "/CallerSignalsTest\\.=10"
  "^LockWaitTest\\.BothKindsOfLockShareOneDeadline=10")
# The tests that need the kernel's table of locks to show another program's lock on a file take
# one slot of the resource "table"; the one that keeps hundreds of locks coming and going in it
# takes all of them (galdern_table_slots, the Makefile's TABLE_SLOTS). Read a page at a time, a
# table that long drops entries, so that a reading beside that test may miss a lock for good on
# a slow, busy machine (an emulator on two cores).
set(galdern_lock_table_tests
  "^DryRunTest\\.AReportLockedNowEndsItAtOnceAsTheNightWouldEnd$"
  "^DryRunTest\\.ALocksPidIsNamedOnlyWhileItHasTheFileOpen$"
  "/LockHolderNamedTest\\.")
set(galdern_table_slots 8)
set(galdern_lock_table_churn "^DryRunTest\\.ALockHeldAllAlongIsSeenWhileOtherLocksComeAndGo$")
foreach(test IN LISTS galdern_end_to_end_tests_TESTS)
  set(slots "cpu:1")
  foreach(entry IN LISTS galdern_test_costs)
    string(REGEX REPLACE "=[0-9]+$" "" pattern "${entry}")
    string(REGEX REPLACE "^.*=" "" seconds "${entry}")
    if("${test}" MATCHES "${pattern}")
      set_tests_properties("${test}" PROPERTIES COST ${seconds})
      set(slots "waits:1")
      break()
    endif()
  endforeach()
  foreach(pattern IN LISTS galdern_lock_table_tests)
    if("${test}" MATCHES "${pattern}")
      string(APPEND slots ",table:1")
    endif()
  endforeach()
  if("${test}" MATCHES "${galdern_lock_table_churn}")
    string(APPEND slots ",table:${galdern_table_slots}")
  endif()
  set_tests_properties("${test}" PROPERTIES RESOURCE_GROUPS "${slots}")
endforeach()
