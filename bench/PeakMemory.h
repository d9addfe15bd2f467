// The peak of the process's resident memory, for scenes measured one after another. One thread at a time.
#pragma once

/// Starts the peak again from the present size, once the freed heap has been given back.
void ResetPeakResident();

/// The peak since the last reset.
double PeakResidentMiB();
