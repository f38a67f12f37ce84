// Writes the seed corpora of the fuzz targets from the example personalities:
//   make_fuzz_seeds CORPUS_DIR [EXAMPLES_DIR]
// (EXAMPLES_DIR: where vhf_system.tqp and the others are; the source tree's
// examples/ when not given).
// Personality files seed the report and the builder; the images they build
// (clean, and with a damaged mode table) seed the conversions and the
// Reconfigure decode; the same images as "G7" replies seed the link reads.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

namespace {

bool write_file(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Byte 0 and tracking data as a radio of the file's type and range has them.
void prepare_radio(const PersonalityFile& pf, RadioImage& image) {
  std::memset(&image, 0, sizeof image);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&image);
  const uint8_t* file = reinterpret_cast<const uint8_t*>(&pf);
  bytes[0] = static_cast<uint8_t>(((file[11750] + 1) << 4) | (file[11749] & 0x0F));
  for (int i = 6111; i < 6143; ++i) bytes[i] = static_cast<uint8_t>(0x40 + (i * 7) % 0x30);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_DIR [EXAMPLES_DIR]\n");
    return 1;
  }
  std::string dir = argv[1];
  const std::string examples = argc == 3 ? argv[2] : TQ_EXAMPLES_DIR;
  bool ok = true;
  for (const char* example : {"vhf_system.tqp", "uhf_scan.tqp", "800_talkaround.tqp"}) {
    static PersonalityFile pf;
    static RadioImage image;
    const std::string path = examples + "/" + example;
    if (!personality_load(path.c_str(), pf)) {
      std::perror(path.c_str());
      return 1;
    }
    std::string name = example;
    ok &= write_file(dir + "/fuzz_report/" + name, &pf, sizeof pf);
    ok &= write_file(dir + "/fuzz_build/" + name, &pf, sizeof pf);

    prepare_radio(pf, image);
    BuildContext context;
    PersonalityFile copy = pf;
    if (build_image(copy, image, 0, context) != 1) {
      std::fprintf(stderr, "%s: %s\n", example, context.message);
      return 1;
    }
    ok &= write_file(dir + "/fuzz_convert/" + name + ".img", &image, sizeof image);
    ok &= write_file(dir + "/fuzz_recon/" + name + ".img", &image, sizeof image);

    // The same image with a mode table that points past the channel area.
    RadioImage damaged = image;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&damaged);
    bytes[IMAGE_MODE_TABLE] = 0xFF;
    bytes[IMAGE_MODE_TABLE + 1] = 0xFF;
    bytes[IMAGE_MODE_TABLE + 2] = 0xFF;
    ok &= write_file(dir + "/fuzz_convert/" + name + ".damaged.img", &damaged, sizeof damaged);
    ok &= write_file(dir + "/fuzz_recon/" + name + ".damaged.img", &damaged, sizeof damaged);

    // "G7" reply: selector 2 (whole read), count 6144, then the hex text.
    std::string reply = {2, 0x18, 0x00};
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&image);
    char hex[3];
    for (int i = 0; i < IMAGE_SIZE; ++i) {
      std::snprintf(hex, sizeof hex, "%02X", raw[i]);
      reply += hex;
    }
    reply += "\r";
    ok &= write_file(dir + "/fuzz_link/" + name + ".g7", reply.data(), reply.size());
  }
  // Settings files: as installed, with skip verify, short, and COM 9.
  const uint8_t settings[][7] = {{'Z', 'A', 'N', 0, 1, 0x00, 9},
                                 {'Z', 'A', 'N', 0, 2, 0x80, 10},
                                 {'Z', 'A', 'N', 'X', 9, 3, 11}};
  for (int i = 0; i < 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/fuzz_settings/settings%d", i);
    ok &= write_file(dir + name, settings[i], sizeof settings[i]);
  }
  return ok ? 0 : 1;
}
