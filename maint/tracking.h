// The Tracking Data screen: shows and changes the radio's tracking data (the
// factory level points of its band) and writes the block back in one frame.
#pragma once

struct Window;

enum {
  TRACKING_LEVELS = 12,         // level texts of the tracking form
  TALKAROUND_LEVELS = 21,       // level texts of the talkaround form
  TRACKING_WRITE_COUNT = 18,    // bytes 6112-6129
  TALKAROUND_WRITE_COUNT = 31,  // bytes 6112-6142
  TRACKING_WRITE_ADDRESS = 6112,
};

// The edited level texts (two hex digits and NUL), in the order of the
// forms: Pwr-High, Pwr-Low, TX Mod, Sqlch Op (Low, Medium, High each), then
// the talkaround Pwr-High, Pwr-Low, TX Mod.
extern char tracking_text[TALKAROUND_LEVELS][3];

// Image byte shown by each level text.
extern const int TRACKING_TEXT_BYTES[TALKAROUND_LEVELS];

// Runs the confirmation form (maint_confirm); on F1 ("Yes") writes the block
// of the form in use. Any other key writes nothing. F1 and F2 have their own
// codes again before anything is written.
void tracking_confirm();

// Write the 18 bytes of the tracking form / the 31 bytes of the talkaround
// form at 6112 in one "G1" frame: the edited texts, the other bytes as read.
// "G9" and comm_close follow in every case once the port is open. 1 when
// the frame was sent, 0 otherwise (its message shown).
int tracking_write();
int talkaround_write();

// Field handlers: 1 when the text is a two-digit upper-case hex value below
// 256 (below 32), else the out-of-range message and 0.
int tracking_check_ff(Window* window, void* value, char* edit, int key, int index);
int tracking_check_1f(Window* window, void* value, char* edit, int key, int index);
