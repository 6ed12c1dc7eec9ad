#pragma once
// How the display repeats a key held down. By default an X server repeats it as pairs of a
// release and a press with the same time, which a program can tell from a quick tap only by
// looking ahead in its queue of events: the toolkit marks a release as a repeat when a press of
// the same key with the same time is already queued behind it. That look-ahead fails both ways:
// taps that come in a burst (a remote desktop, a macro tool, a busy X server) carry the same
// time, so a real release is marked a repeat; on a busy machine the press of a pair is often not
// queued yet, so a repeat's release is taken for a real one. Asked for, the X server repeats a
// held key with presses alone (the keyboard extension's "detectable auto-repeat"): every release
// it sends is then the key let go.

namespace vyx {

// Asks the X server the program shows its windows on to repeat held keys with presses alone, for
// as long as the program runs. True when it does from now on; false without an X server (another
// platform, offscreen) or with one that cannot, where the toolkit's repeat marks stay the only
// word on a release.
bool askKeyRepeatWithoutReleases();

}  // namespace vyx
