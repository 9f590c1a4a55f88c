# Included by ctest after the end-to-end tests are listed. Each test that waits nine seconds or
# more (a lock held for good, a console or reader that keeps the run waiting) gets:
# - its seconds as its COST, so that ctest starts it first and a run of the suite on few cores
#   does not end with it alone;
# - one slot of the resource "waits" instead of one of "cpu": asleep, it leaves its processor to
#   the others (the slots are in the spec file the Makefile gives ctest; without one, ctest
#   ignores them and counts -j alone).
# A pattern matches a test's name, each of its instances included; ctest's own timings of a
# build that ran before take over from these costs.
set(galdern_test_costs
  "^OutsideFaultTest\\.ASteadyReaderSlowerThanTenSeconds=23"
  "^FailingRunTest\\.AFileHeldWithoutSharingByAnotherWindowsProgram=21"
  "^LockWaitTest\\.ALockLetGoForAnInstantIsTakenAtOnce=16"
  "/FailingMachineryTest\\.=12"
  "/FifoReportTest\\.EachStallOfTheReaderGetsTenSeconds=12"
  "/NasShareLockTest\\.AnotherProgramsLockOnAReportIsWaitedForThenFails=10"
  "/ConsoleMachineryTest\\.=10"
  "/RefusedAfterHeldTest\\.=10"
  "/LockTest\\.ALockHeldForGoodIsPermissionDenied=10"
  "/UnreadConsoleTest\\.=10"
  "/LockHolderNamedTest\\.=10"
  "/LeaseTest\\.ALeaseNeverGivenBack=10"
  "/CallerSignalsTest\\.=10"
  "^LockWaitTest\\.BothKindsOfLockShareOneDeadline=10")
foreach(test IN LISTS galdern_end_to_end_tests_TESTS)
  set(slot "cpu:1")
  foreach(entry IN LISTS galdern_test_costs)
    string(REGEX REPLACE "=[0-9]+$" "" pattern "${entry}")
    string(REGEX REPLACE "^.*=" "" seconds "${entry}")
    if("${test}" MATCHES "${pattern}")
      set_tests_properties("${test}" PROPERTIES COST ${seconds})
      set(slot "waits:1")
      break()
    endif()
  endforeach()
  set_tests_properties("${test}" PROPERTIES RESOURCE_GROUPS "${slot}")
endforeach()
