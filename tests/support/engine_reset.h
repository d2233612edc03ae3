// One reset of every engine record and hook a test can change, run by the
// test programs' main before and after every test: a test starts from a
// fresh engine whatever ran before it in the same process, in any order.
#pragma once

namespace testing_support {

// Every record of the engine back to its starting value and every hook and
// entry row to the program's own; the kit is left as it is.
void ResetEngineRecords();

// ResetEngineRecords, then every kit handle freed, the kit's test hooks off
// and the headless kit reset.
void ResetEngineForTest();

// Remembers what the process started with (its folder, the random state)
// for ResetEngineForTest to put back; main calls it once.
void NoteProcessStart();

}  // namespace testing_support
