// Counts calls of the global operator new (replaced for this test program) between Start and
// Stop, to prove the real-time path allocates nothing.
#pragma once

void StartCountingAllocations();
int StopCountingAllocations();
