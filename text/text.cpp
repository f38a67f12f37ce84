// What the programs share about the text form: telling it from the binary
// file, names on the command line, messages, and loading either form.
#include "text/text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "data/radio_model.h"
#include "platform/cli.h"
#include "platform/store.h"

int text_is_text_form(const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (size == 0) return 0;
  for (size_t i = 0; i < size; i++) {
    const unsigned char c = bytes[i];
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return 0;
  }
  return 1;
}

int text_is_radio_image(const void* data, size_t size) {
  return size == size_t(IMAGE_SIZE) && !text_is_text_form(data, size);
}

std::string text_radio_image_note(const char* path) {
  const std::string word = cli_shell_word(path);
  return std::string(path) + " is a " + std::to_string(IMAGE_SIZE) +
         "-byte radio memory image, not a personality file: radprint --service " + word +
         " prints it, radwrite --image " + word +
         " restores it into a radio, radtext diff compares it with a personality or another "
         "image";
}

namespace {

// The word without blanks, in lower case: "136 - 160" and "136-160" are one.
std::string folded(const char* word) {
  std::string out;
  for (const char* p = word; *p; p++)
    if (!std::isspace(static_cast<unsigned char>(*p)))
      out += char(std::tolower(static_cast<unsigned char>(*p)));
  return out;
}

int number_of(const char* word, int count) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno != 0 || n < 0 || n >= count) return -1;
  return int(n);
}

}  // namespace

int text_type_of_name(const char* word) {
  if (std::isdigit(static_cast<unsigned char>(word[0]))) return number_of(word, RADIO_MODEL_COUNT);
  for (const RadioModel& model : RADIO_MODELS)
    if (folded(word) == folded(model.name)) return model.code;
  return -1;
}

int text_range_of_name(const char* word) {
  const std::string w = folded(word);
  for (int r = 0; r < FREQ_RANGE_COUNT; r++)
    if (w == folded(FREQ_RANGES[r].text) ||
        w == folded(FREQ_RANGES[r].band) + folded(FREQ_RANGES[r].text) ||
        // as the report prints it: "VHF - 150 - 174"
        w == folded(FREQ_RANGES[r].band) + "-" + folded(FREQ_RANGES[r].text))
      return r;
  return number_of(word, FREQ_RANGE_COUNT);
}

std::string text_message_line(const char* file, const TextMessage& message) {
  std::string line = file;
  // Appended piece by piece: "x" + string trips a false -Wrestrict at -O3.
  if (message.line > 0)
    line.append(":")
        .append(std::to_string(message.line))
        .append(":")
        .append(std::to_string(message.column));
  line += message.is_error ? ": error: " : ": warning: ";
  // A text from a file is shown on a terminal: no control characters.
  for (char c : message.text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return line;
}

int personality_source_load(const char* path, PersonalityFile& pf, PersonalitySource& source) {
  source = PersonalitySource{};
  personality_clear(pf);
  std::string bytes;
  if (!store_read_file(path, TEXT_MAX_SIZE, bytes)) {
    source.error = errno;
    return 0;
  }
  source.size = long(bytes.size());
  if (text_is_text_form(bytes.data(), bytes.size())) {
    source.is_text = 1;
    return text_import(bytes.data(), bytes.size(), pf, source.result);
  }
  // Its bytes taken as a short personality would make a radio of nonsense.
  if (text_is_radio_image(bytes.data(), bytes.size())) {
    source.is_image = 1;
    return 0;
  }
  source.bytes_read = long(bytes.size() < size_t(PERS_SIZE) ? bytes.size() : size_t(PERS_SIZE));
  std::memcpy(personality_bytes(pf), bytes.data(), size_t(source.bytes_read));
  return 1;
}

std::string personality_source_problem(const char* path, const PersonalitySource& source) {
  if (source.is_image) return text_radio_image_note(path);
  return std::string("cannot read ") + path + ": " +
         (source.error == EINVAL ? "not a regular file" : std::strerror(source.error));
}
