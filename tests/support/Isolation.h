// Keeps a test process's packets on this machine and its fixed ports away from other tests.
#pragma once

/// Moves the process into a network of its own, with only loopback and a default route over it, and points the
/// deployment settings away from the internet. Call it before any thread starts. Ends the process when it cannot.
///
/// While P2PQUORVA_TEST_KEEP_NETWORK is set the process stays where it was started, which is then a private network
/// that its parent has built.
void IsolateProcess();

/// The system's half of IsolateProcess. Says what to do about it and returns false when that is not allowed.
bool EnterPrivateNetwork();
