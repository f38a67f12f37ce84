/*
 * Runs a command in a tmux server of its own and reads the screen back as text. The constructor
 * only builds the tmux command prefix; start creates the detached session, and the destructor ends
 * the server. The methods that look at the screen take a new capture on each call, so two calls
 * may see different screens: wait for a known text before checking details. Exit codes travel
 * separately, through a file that exit_status_to has the shell write and read_exit_status reads.
 */
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/files.h"

namespace tq_test {

bool have_tmux() { return !shell("command -v tmux").empty(); }

TmuxSession::TmuxSession(const std::string& name, bool utf8) : utf8_(utf8) {
  static int serial = 0;
  // The process id and the serial number give each session its own socket, so tests running side
  // by side do not reach each other's server.
  const std::string socket = name + "_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
  tmux_ = std::string(utf8 ? "tmux -u" : "tmux") + " -L " + socket;
}

TmuxSession::~TmuxSession() { kill_server(); }

void TmuxSession::start(const std::string& command, int columns, int rows) {
  const std::string size = " -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " ";
  // new-session also starts the server, so the LANG set here reaches the programs inside it; -f
  // /dev/null keeps the user's tmux settings out.
  if (utf8_)
    shell("env LANG=C.UTF-8 " + tmux_ + " -f /dev/null new-session -d" + size +
          shell_quote(command) + " 2>&1");
  else
    shell(tmux_ + " new-session -d" + size + shell_quote(command));
}

// kill-server returns before the server has gone; a session started while it
// is still exiting is lost with it ("server exited unexpectedly").
void TmuxSession::kill_server() {
  shell(tmux_ + " kill-server 2>/dev/null");
  // has-session succeeds only while the server answers, so anything but "up" means it has gone.
  // After 3 seconds this gives up without a report.
  wait_until([&] { return shell(tmux_ + " has-session 2>/dev/null && echo up") != "up\n"; },
             std::chrono::seconds(3));
}

// The keys go to the shell unquoted, so one call can name several, as in "Down Enter"; whatever
// the shell would change, the caller must quote. type() sends its text literally: there "Enter" is
// five letters.
void TmuxSession::send(const std::string& keys) { shell(tmux_ + " send-keys " + keys); }

void TmuxSession::type(const std::string& text) {
  shell(tmux_ + " send-keys -l " + shell_quote(text));
}

std::string TmuxSession::capture(bool escapes) const {
  return shell(tmux_ + " capture-pane -p" + (escapes ? " -e" : "") + " 2>/dev/null");
}

bool TmuxSession::contains(const std::string& text) const {
  return capture().find(text) != std::string::npos;
}

bool TmuxSession::wait_for(const std::string& text, int seconds) const {
  return wait_until([&] { return contains(text); }, std::chrono::seconds(seconds),
                    std::chrono::milliseconds(100));
}

std::vector<std::u32string> TmuxSession::rows() const {
  std::vector<std::u32string> rows;
  std::istringstream in(capture());
  for (std::string line; std::getline(in, line);) rows.push_back(code_points(line));
  return rows;
}

std::vector<std::string> TmuxSession::ascii_rows() const {
  std::vector<std::string> out;
  for (const std::u32string& row : rows()) {
    std::string narrow;
    // One character for each code point keeps the columns in place: a line-drawing character of
    // three bytes becomes a single '?'.
    for (char32_t c : row) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    out.push_back(narrow);
  }
  return out;
}

// Looks within single rows, so text that runs over a row end is not found, and a '?' in it also
// matches a non-ASCII character.
bool TmuxSession::shows(const std::string& text) const {
  for (const std::string& row : ascii_rows())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

std::u32string TmuxSession::cells(int row, int column, size_t length) const {
  const std::vector<std::u32string> all = rows();
  if (row < 0 || row >= static_cast<int>(all.size())) return U"";
  std::u32string line = all[static_cast<size_t>(row)];
  // capture-pane drops spaces at the end of a row, so the row is padded, or cut, to end exactly at
  // column + length. The result always has `length` characters when the row exists.
  line.resize(static_cast<size_t>(column) + length, U' ');
  return line.substr(static_cast<size_t>(column), length);
}

void TmuxSession::resize(int columns, int rows) {
  shell(tmux_ + " resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

ScreenPlace screen_place(int columns, int rows) {
  ScreenPlace place;
  place.short_by_one = rows == 24;
  // Centres a screen of 80 by 25: a terminal of 100 by 31 gives left 10 and top 3, a smaller one
  // 0.
  place.top = rows > 25 ? (rows - 25) / 2 : 0;
  place.left = columns > 80 ? (columns - 80) / 2 : 0;
  return place;
}

std::string TmuxSession::ascii_at(int row, int column, int length) const {
  const std::vector<std::string> all = ascii_rows();
  if (row < 0 || row >= static_cast<int>(all.size())) return "";
  const std::string& line = all[static_cast<size_t>(row)];
  // substr throws when it starts past the end. Unlike cells(), this does not pad, so the result
  // may be shorter than `length`.
  if (column >= static_cast<int>(line.size())) return "";
  return line.substr(static_cast<size_t>(column), static_cast<size_t>(length));
}

std::string TmuxSession::pane(const std::string& format) const {
  // Quoted because an unquoted # at the start of a word begins a shell comment.
  std::string out = shell(tmux_ + " display-message -p " + shell_quote(format) + " 2>/dev/null");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

int TmuxSession::pane_program() const {
  const std::string shell_pid = pane("#{pane_pid}");
  if (shell_pid.empty()) return 0;
  // The kernel lists the child pids separated by spaces and atoi takes the first; without a child
  // the text is empty and the result 0.
  return std::atoi(read_text("/proc/" + shell_pid + "/task/" + shell_pid + "/children").c_str());
}

std::u32string code_points(const std::string& line) {
  std::u32string out;
  for (size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Masks the length bits off the lead byte. E2 94 80 has extra 2 and mask 0x0F, which leaves 2;
    // the next two bytes make it 0x94, then 0x2500.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    // The size check keeps a sequence cut off at the end of the line from reading past it.
    for (int k = 1; k <= extra && i + k < line.size(); k++)
      cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    out += cp;
    i += 1 + static_cast<size_t>(extra);
  }
  return out;
}

std::u32string u32(const char* ascii) {
  std::u32string s;
  for (; *ascii != 0; ascii++) s += static_cast<char32_t>(*ascii);
  return s;
}

std::string exit_status_to(const std::string& path) {
  // The code is written beside the target and then renamed, so a reader never finds the file half
  // written. The text must directly follow the program's command, or $? belongs to something else.
  const std::string part = shell_quote(path + ".part");
  return "echo $? > " + part + "; mv " + part + " " + shell_quote(path);
}

int read_exit_status(const std::string& path) {
  std::ifstream in(path);
  // Stays -1 when the file is not there yet.
  int code = -1;
  in >> code;
  return code;
}

}  // namespace tq_test
