#pragma once
// A private tmux server for the tests that need a real terminal: its own
// socket, one session of a chosen size running a command, keys sent the way
// a user types them, the pane read back with capture-pane. The server goes
// when the object goes.
#include <string>
#include <vector>

namespace tq_test {

// Whether tmux can be run here (tests skip without it).
bool have_tmux();

class TmuxSession {
 public:
  // `name` starts the socket's name (the process id and a count follow).
  // `utf8`: the server runs with LANG=C.UTF-8, takes the pane as UTF-8 (-u)
  // and reads no configuration file.
  explicit TmuxSession(const std::string& name, bool utf8 = false);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The tmux command line for this server ("tmux -L <socket>"), for commands
  // of a test's own.
  const std::string& tmux() const { return tmux_; }

  // Starts the server with a detached session of `columns` x `rows` running
  // `command` (given to tmux as it is: the pane's shell reads it).
  void start(const std::string& command, int columns = 80, int rows = 25);

  // Ends the server and whatever runs in it; start() may follow.
  void kill_server();

  // Gives the session's window a new size, as a user dragging its edge.
  void resize(int columns, int rows);

  // Keys by tmux name, as send-keys takes them ("F3", "4 2 Enter", "'F1'").
  void send(const std::string& keys);
  // Text typed literally.
  void type(const std::string& text);

  // The pane's text as capture-pane prints it (with `escapes`, the SGR
  // sequences too).
  std::string capture(bool escapes = false) const;
  // Whether the captured text holds `text`.
  bool contains(const std::string& text) const;
  // Waits up to `seconds` for the captured text to hold `text`.
  bool wait_for(const std::string& text, int seconds = 10) const;

  // The pane's rows, one code point per column.
  std::vector<std::u32string> rows() const;
  // The pane's rows with every character outside ASCII shown as '?'.
  std::vector<std::string> ascii_rows() const;
  // Whether some row of ascii_rows() holds `text`.
  bool shows(const std::string& text) const;

  // `length` columns from (row, column), blanks where the pane has nothing
  // (capture-pane drops trailing blanks).
  std::u32string cells(int row, int column, size_t length) const;
  // `length` columns from (row, column) of ascii_rows(), cut short where the
  // captured row ends.
  std::string ascii_at(int row, int column, int length) const;

  // A pane variable through display-message ("#{pane_pid}",
  // "#{alternate_on}").
  std::string pane(const std::string& format) const;
  // The process the pane's shell started (its first child), or 0.
  int pane_program() const;

 private:
  std::string tmux_;
  bool utf8_;
};

// Where the 80x25 screen lands on a pane of columns x rows: centred on a
// larger one; on one of 24 rows without its row 4 (the header's bottom
// edge), the rows below it one up.
struct ScreenPlace {
  int top = 0;
  int left = 0;
  bool short_by_one = false;
  // The pane's row and column of a screen cell.
  int row(int screen_row) const { return top + screen_row - (short_by_one && screen_row > 4); }
  int column(int screen_column) const { return left + screen_column; }
};
ScreenPlace screen_place(int columns, int rows);

// One line of UTF-8 as code points.
std::u32string code_points(const std::string& line);

// An ASCII text as code points.
std::u32string u32(const char* ascii);

// The shell command that follows a program's command in a pane so that its
// exit status lands in `path` whole: written to path.part, then renamed.
std::string exit_status_to(const std::string& path);

// The exit status that exit_status_to() wrote, or -1 when there is none.
int read_exit_status(const std::string& path);

}  // namespace tq_test
