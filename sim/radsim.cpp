// radsim: one simulated radio on a pseudo-terminal.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/sim.h"

namespace {

// Serves one simulated radio from a memory image until it is told to stop. main reads the whole
// command line into SimOptions before it touches a file, loads or creates the image, opens the
// server, installs the signal handlers, makes the link and prints the device path, then stays in
// sim_server_run. A signal only writes to the server's stop pipe, so the loop ends the normal way
// and the memory is saved and the link removed. The exit status is 2 for a bad command line and 1
// for a failure later on.
SimServer server;
// The write end of the server's stop pipe, global because a signal handler gets no pointer of
// ours.
int stop_fd = -1;

const char USAGE[] =
    "usage: radsim [options] IMAGE\n"
    "Serves one simulated radio with the 6144-byte memory IMAGE on a pseudo-terminal\n"
    "and prints the device path as the first line of standard output.\n"
    "  --link PATH            also make PATH a symbolic link to the device\n"
    "  --factory TYPE,RANGE   create a missing IMAGE as a factory-fresh radio\n"
    "                         (type 0-3, range 0-10)\n"
    "  --save FILE            save the memory to FILE instead of IMAGE\n"
    "  --revision B1,B2       software revision bytes reported to \"G2\" (default 1,0)\n"
    "  --baud N               pace the line at N baud both ways, 10 bits a\n"
    "                         character (default 9600; 0 = as fast as possible)\n"
    "  --log FILE             append one line per event to FILE\n"
    "  --silent               never answer\n"
    "  --answer-after-pulse   ignore wake-ups until a pulse arrived\n"
    "  --stall-after N        stop replying after N reply characters\n"
    "  --corrupt-at N         make the Nth reply character a non-hex character\n"
    "  --alter-at N           send the Nth reply character as another hex digit (a noisy line)\n"
    "  --alter-each N         send the Nth character of every reply as another hex digit\n"
    "  --drop-write N         take the Nth \"G1\" frame without storing it\n"
    "  --drop-at N            never send the Nth reply character\n"
    "  --noise-at N           send a stray byte (FFh) before the Nth reply character\n"
    "  --vanish-after N       hang up the device after N reply characters\n"
    "  --vanish-at-write N    hang up the device on the Nth \"G1\" frame (not stored)\n"
    "  --hold-from-prompt N   from the Nth prompt on, take no more characters\n";

// Does nothing but write(), which is allowed in a signal handler. The pipe does not block, and a
// failed write on a full pipe loses nothing: a stop is already waiting in it.
void on_signal(int) {
    char byte = 1;
    ssize_t ignored = write(stop_fd, &byte, 1);
    (void)ignored;
}

// Returns the exit status, so that main can report and leave in one statement. A null `value`
// leaves out the colon and the value.
int usage_error(const char* text, const char* value) {
    fprintf(stderr, "radsim: %s%s%s\n%s", text, value != nullptr ? ": " : "",
            value != nullptr ? value : "", USAGE);
    return 2;
}

// A decimal number in [low, high]. Returns 1 or 0.
int parse_number(const char* text, long low, long high, long* value) {
    // A missing option value arrives here as nullptr. Empty text must be refused by hand, since
    // strtol would return 0 for it with `end` at the terminator.
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    long number = strtol(text, &end, 10);
    // The check of *end refuses trailing text such as "12x". *value is written only when
    // everything fits.
    if (errno != 0 || *end != '\0' || number < low || number > high) return 0;
    *value = number;
    return 1;
}

// "A,B" with A in [low_a, high_a] and B in [low_b, high_b]. Returns 1 or 0.
int parse_pair(const char* text, long high_a, long high_b, long* a, long* b) {
    if (text == nullptr) return 0;
    const char* comma = strchr(text, ',');
    // At most 15 characters before the comma, which leaves room in `first` for the terminator.
    if (comma == nullptr || comma - text > 15) return 0;
    char first[16];
    memcpy(first, text, static_cast<size_t>(comma - text));
    first[comma - text] = '\0';
    // "2,5" is parsed as "2" and "5"; "2,5,1" fails because the second number does not end at the
    // terminator. *a may be set even though B is refused, so callers must not use it after a 0.
    return parse_number(first, 0, high_a, a) && parse_number(comma + 1, 0, high_b, b);
}

int copy_path(char* out, const char* text) {
    // Equal length is refused too, as the terminator needs a byte. An empty path passes; as a save
    // path it makes the server skip saving.
    if (text == nullptr || strlen(text) >= SIM_PATH_SIZE) return 0;
    strcpy(out, text);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    sim_default_options(&options);
    const char* image_path = nullptr;
    const char* link_path = nullptr;
    // -1 stands for no --factory, as type 0 is a valid choice.
    long factory_type = -1;
    long factory_range = -1;
    bool save_given = false;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Only a look ahead, nullptr at the last argument. Each option that takes a value skips it
        // with its own ++i; without that the value would be read as an option or as IMAGE.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long a = 0;
        long b = 0;
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            fputs(USAGE, stdout);
            return 0;
        } else if (strcmp(arg, "--silent") == 0) {
            options.silent = 1;
        } else if (strcmp(arg, "--answer-after-pulse") == 0) {
            options.answer_after_pulse = 1;
        } else if (strcmp(arg, "--link") == 0) {
            if (value == nullptr) return usage_error("--link needs a path", nullptr);
            link_path = value;
            ++i;
        } else if (strcmp(arg, "--factory") == 0) {
            if (!parse_pair(value, 3, 10, &factory_type, &factory_range))
                return usage_error("--factory needs TYPE,RANGE (0-3,0-10)", value);
            ++i;
        } else if (strcmp(arg, "--save") == 0) {
            if (!copy_path(options.save_path, value))
                return usage_error("--save needs a file", value);
            save_given = true;
            ++i;
        } else if (strcmp(arg, "--revision") == 0) {
            if (!parse_pair(value, 255, 255, &a, &b))
                return usage_error("--revision needs B1,B2 (0-255 each)", value);
            // parse_pair has limited both numbers to 255, so the casts lose nothing.
            options.revision[0] = static_cast<uint8_t>(a);
            options.revision[1] = static_cast<uint8_t>(b);
            ++i;
        } else if (strcmp(arg, "--baud") == 0) {
            // 0 is let through because the serving loop takes it as no pacing.
            if (!parse_number(value, 0, 4000000, &a))
                return usage_error("--baud needs a rate (0 = unpaced)", value);
            options.baud = static_cast<int>(a);
            ++i;
        } else if (strcmp(arg, "--log") == 0) {
            if (!copy_path(options.log_path, value)) return usage_error("--log needs a file", value);
            ++i;
        } else if (strcmp(arg, "--stall-after") == 0) {
            if (!parse_number(value, 0, 1000000000, &a))
                return usage_error("--stall-after needs a count", value);
            options.stall_after = a;
            ++i;
        } else if (strcmp(arg, "--corrupt-at") == 0) {
            if (!parse_number(value, 1, 1000000000, &a))
                return usage_error("--corrupt-at needs a position from 1", value);
            options.corrupt_at = a;
            ++i;
        } else if (strcmp(arg, "--alter-at") == 0 || strcmp(arg, "--alter-each") == 0) {
            if (!parse_number(value, 1, 1000000000, &a))
                return usage_error(strcmp(arg, "--alter-at") == 0 ? "--alter-at needs a position from 1"
                                                                   : "--alter-each needs a position from 1",
                                   value);
            (strcmp(arg, "--alter-at") == 0 ? options.alter_at : options.alter_each) = a;
            ++i;
        } else if (strcmp(arg, "--drop-write") == 0) {
            if (!parse_number(value, 1, 1000000000, &a))
                return usage_error("--drop-write needs a frame number from 1", value);
            options.drop_write = a;
            ++i;
        } else if (strcmp(arg, "--drop-at") == 0 || strcmp(arg, "--noise-at") == 0 ||
                   strcmp(arg, "--vanish-at-write") == 0 || strcmp(arg, "--hold-from-prompt") == 0) {
            if (!parse_number(value, 1, 1000000000, &a)) {
                char text[64];
                snprintf(text, sizeof text, "%s needs a position from 1", arg);
                return usage_error(text, value);
            }
            // The last field is the fallback: an option added to the condition above needs its own
            // line here, or it would set hold_from_prompt.
            long* field = strcmp(arg, "--drop-at") == 0    ? &options.drop_at
                          : strcmp(arg, "--noise-at") == 0 ? &options.noise_at
                          : strcmp(arg, "--vanish-at-write") == 0 ? &options.vanish_at_write
                                                                  : &options.hold_from_prompt;
            *field = a;
            ++i;
        } else if (strcmp(arg, "--vanish-after") == 0) {
            if (!parse_number(value, 0, 1000000000, &a))
                return usage_error("--vanish-after needs a count", value);
            options.vanish_after = a;
            ++i;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            // A lone "-" does not come here but is taken as the name of IMAGE.
            return usage_error("unknown option", arg);
        } else if (image_path == nullptr) {
            image_path = arg;
        } else {
            return usage_error("only one IMAGE", arg);
        }
    }
    if (image_path == nullptr) return usage_error("no IMAGE given", nullptr);
    // Done after the loop, since --save may stand before or after IMAGE.
    if (!save_given && !copy_path(options.save_path, image_path))
        return usage_error("IMAGE path too long", image_path);

    static uint8_t memory[SIM_MEMORY_SIZE];
    struct stat info {};
    // Only a file that does not exist is created. An existing image wins over --factory, so
    // running the same command again goes on with the saved memory.
    if (stat(image_path, &info) != 0 && errno == ENOENT && factory_type >= 0) {
        sim_factory_memory(memory, static_cast<int>(factory_type), static_cast<int>(factory_range));
        // Written at once, because the server saves only memory that has changed: a radio nobody
        // writes to would otherwise leave no image.
        if (!sim_save_image(image_path, memory)) return 1;
    } else if (!sim_load_image(image_path, memory)) {
        return 1;
    }

    if (!sim_server_open(&server, &options, memory)) return 1;
    // Must come after the server has made its pipe and before the handlers are installed, or an
    // early signal would write to descriptor -1 and be lost.
    stop_fd = server.stop_pipe[1];
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Closing radsim's terminal saves the memory like Ctrl-C does.
    sigaction(SIGHUP, &action, nullptr);
    // Writing to a pipe whose reader has gone, such as standard output, then returns an error
    // instead of ending radsim before it saves.
    signal(SIGPIPE, SIG_IGN);

    if (link_path != nullptr) {
        struct stat existing {};
        // lstat looks at the link itself, so one left by a killed run is found even though its
        // device is gone; stat would report it missing and symlink would then fail.
        if (lstat(link_path, &existing) == 0) {
            // Anything but a symbolic link is left alone, so a mistyped PATH cannot delete a real
            // file.
            if (!S_ISLNK(existing.st_mode)) {
                fprintf(stderr, "radsim: %s exists and is not a symbolic link\n", link_path);
                sim_server_close(&server);
                return 1;
            }
            unlink(link_path);
        }
        if (symlink(server.slave_path, link_path) != 0) {
            fprintf(stderr, "radsim: cannot link %s: %s\n", link_path, strerror(errno));
            sim_server_close(&server);
            return 1;
        }
    }
    // Printed only once the link exists, so whoever waits for this line can open either path.
    printf("%s\n", server.slave_path);
    // Standard output into a pipe is buffered in full, and the reader would otherwise not see the
    // path while the loop runs.
    fflush(stdout);

    // Returns on a stop or a failure of the line, after saving changed memory. When a radio has
    // vanished it still waits for the stop.
    int ok = sim_server_run(&server);
    // Removed before the device closes, so the link does not outlive what it points to.
    if (link_path != nullptr) unlink(link_path);
    sim_server_close(&server);
    return ok ? 0 : 1;
}
