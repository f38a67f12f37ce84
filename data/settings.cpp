// The settings file zantq.ovr, opened read-only.
#include "data/settings.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/progdir.h"

// Both settings hold their defaults from program start, so code that runs before settings_load
// sees port 1 and skip_verify 0.
int com_port = 1;
int skip_verify = 0;

namespace {

constexpr int SETTINGS_PORT_MAX = 4;

// directory + "/" + the file name into `path`. Returns 1 or 0 (too long).
int settings_path(const char* directory, char* path, size_t size) {
    int length = snprintf(path, size, "%s/%s", directory, SETTINGS_FILE_NAME);
    // snprintf returns the length the whole path would need, so a result of `size` or more means
    // the path was cut. It is refused, because a cut path could name another file.
    return length > 0 && static_cast<size_t>(length) < size;
}

}  // namespace

int settings_directory(const char* program_path, char* directory, size_t size) {
    if (size == 0) return 0;
    directory[0] = '\0';
    const char* slash = program_path != nullptr ? strrchr(program_path, '/') : nullptr;
    if (slash == nullptr) {
        if (getcwd(directory, size) == nullptr) {
            // A failed getcwd leaves the buffer's contents unspecified, so the empty string is put
            // back.
            directory[0] = '\0';
            return 0;
        }
        return 1;
    }
    // A slash at index 0 is the root itself and is kept. Any other last slash is dropped:
    // "/opt/app/edit" has it at index 8 and gives "/opt/app".
    size_t keep = slash == program_path ? 1 : static_cast<size_t>(slash - program_path);
    if (keep >= size) return 0;
    memcpy(directory, program_path, keep);
    directory[keep] = '\0';
    return 1;
}

int settings_program_directory(char* directory, size_t size) {
    return program_directory(directory, size);
}

int settings_read(const char* directory, SettingsRecord* record) {
    char path[SETTINGS_DIRECTORY_SIZE + 16];
    if (directory == nullptr || !settings_path(directory, path, sizeof path)) return 0;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return 0;
    unsigned char bytes[SETTINGS_RECORD_SIZE];
    // The count read goes to settings_parse, which refuses a short file. Bytes after the first
    // record are not read.
    size_t got = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    return settings_parse(bytes, got, record);
}

int settings_parse(const unsigned char* bytes, size_t size, SettingsRecord* record) {
    if (size < SETTINGS_RECORD_SIZE) return 0;
    memcpy(record->signature, bytes, sizeof record->signature);
    record->com_port = bytes[4];
    record->flags = bytes[5];
    record->freq_range = bytes[6];
    return 1;
}

int settings_load(const char* directory) {
    // The defaults go in before the read, so a failed load leaves these and not the values of an
    // earlier load.
    com_port = 1;
    skip_verify = 0;
    SettingsRecord record{};
    if (!settings_read(directory, &record)) return 0;
    settings_apply(record);
    return 1;
}

void settings_apply(const SettingsRecord& record) {
    // Ports 1 to 4 are taken as they are; 0 or 5 falls back to 1.
    com_port = record.com_port >= 1 && record.com_port <= SETTINGS_PORT_MAX ? record.com_port : 1;
    skip_verify = (record.flags & SETTINGS_SKIP_VERIFY_BIT) != 0 ? 1 : 0;
}

int settings_load_maint(const char* directory, MaintSettings* settings) {
    SettingsRecord record{};
    if (!settings_read(directory, &record)) {
        com_port = 1;
        return 0;
    }
    settings_apply_maint(record, settings);
    return 1;
}

void settings_apply_maint(const SettingsRecord& record, MaintSettings* settings) {
    // The text ends within its four bytes whatever the file holds.
    memcpy(settings->signature, record.signature, sizeof record.signature);
    settings->signature[sizeof record.signature] = '\0';
    settings->radio_type = record.flags;
    settings->freq_range = record.freq_range;
    settings->com_port = record.com_port;
    com_port = record.com_port;
}
