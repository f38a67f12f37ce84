// The Initialize screen: sets a radio's type and frequency range (its
// type/range byte) and writes bytes 0-67 back with a new header checksum.
#pragma once

struct Window;
struct Form;

enum {
  INITIALIZE_READ_COUNT = 68,  // bytes 0-67
  INITIALIZE_TYPES = 4,
  INITIALIZE_RANGES = 11,
};

// Reads bytes 0-67 into a zeroed maint_image ("G4", 60 hundredths a
// character) after its own handshake; "G9" and comm_close in every case.
// 68, or -3 (its message shown; 0 when the port could not be opened).
int initialize_read();

// Writes bytes 0-67 with the type/range byte of the selection and the
// header checksum in three frames (32, 32, 4 bytes); "G9" and comm_close
// follow once the port is open. 1 when sent, 0 otherwise.
int initialize_write();

// F1 in the radio type form: runs the range form until F10 or F1 (which is
// KC_DONE there) and returns that key.
int initialize_switch(char* edit, int key, Form* form, int index);

// Enterable type field and highlighted range field from maint_radio_type and
// maint_freq_range (mark_radio_type ends with mark_freq_range).
void mark_radio_type();
void mark_freq_range();

// Field handlers of the choice fields; both accept every key.
int radio_type_handler(Window* window, void* value, char* edit, int key, int index);
int freq_range_handler(Window* window, void* value, char* edit, int key, int index);
