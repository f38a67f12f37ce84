// The name block: name table, DTMF constants and timing, phone numbers and
// serial text.
#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

namespace {

void put_blank_entry(uint8_t* entry)
{
    for (int k = 0; k < IMAGE_NAME_ENTRY_SIZE; k++)
        entry[k] = ' ';
}

void put_phone_record(const PersonalityFile& file, int i, uint8_t* record)
{
    const uint8_t* text = personality_bytes(file) + PF_PHONES + PF_PHONE_SIZE * i;
    // A field without its NUL is taken as its first 30 characters, so the
    // record never runs past its 16 bytes.
    int length = 0;
    while (length < PF_PHONE_MAX && text[length] != 0)
        length++;
    for (int k = 0; k < IMAGE_PHONE_RECORD_SIZE; k++)
        record[k] = 0;
    record[0] = uint8_t(length & 0x1F);
    for (int k = 0; k < length; k++) {
        unsigned nibble = phone_nibble_of_char(char(text[k]));
        uint8_t& b = record[1 + k / 2];
        b = uint8_t(k % 2 == 0 ? b | (nibble << 4) : b | nibble);
    }
}

}  // namespace

void build_name_data(const PersonalityFile& file, RadioImage& image)
{
    uint8_t* b = image.bytes;

    for (int k = 0; k < IMAGE_DTMF_CONSTANT_COUNT; k++)
        b[IMAGE_DTMF_CONSTANTS + k] = IMAGE_DTMF_CONSTANT_BYTES[k];

    b[IMAGE_DTMF_DIGIT_LENGTH] = uint8_t(tone_length_to_image(personality_word(file, PF_DTMF_DIGIT_LENGTH)));
    b[IMAGE_DTMF_STAR_LENGTH] = uint8_t(tone_length_to_image(personality_word(file, PF_DTMF_STAR_LENGTH)));
    b[IMAGE_DTMF_PAUSE_DELAY] = uint8_t(dtmf_delay_to_image(personality_word(file, PF_DTMF_PAUSE_DELAY)));
    b[IMAGE_DTMF_START_DELAY] = uint8_t(dtmf_delay_to_image(personality_word(file, PF_DTMF_START_DELAY)));
    b[IMAGE_DTMF_INTERDIGIT] = uint8_t(personality_word(file, PF_DTMF_INTERDIGIT) & 0xFF);

    const uint8_t* serial = personality_bytes(file) + PF_SERIAL;
    int copying = 1;
    for (int k = 0; k < IMAGE_SERIAL_NUMBER_SIZE; k++) {
        if (serial[k] == 0)
            copying = 0;
        b[IMAGE_SERIAL_NUMBER + k] = copying ? serial[k] : 0;
    }

    int named_modes = 0;
    int named_channels = 0;
    for (int m = 0; m < PERS_MODES; m++) {
        if (file.modes[m].name[0] != 0)
            named_modes++;
        for (int c = 0; c < PERS_CHANNELS; c++)
            if (file.modes[m].channels[c].bytes[PCH_NAME] != 0)
                named_channels++;
    }
    b[IMAGE_NAME_MODE_ENTRIES] = uint8_t(1 + named_modes);
    b[IMAGE_NAME_CHANNELS] = uint8_t(named_channels);

    // Entries past the table's end are not written: build_check_personality
    // keeps a buildable personality well inside it.
    int entry = 0;
    const int entries_max = (IMAGE_NAME_TABLE_END - IMAGE_NAME_TABLE) / IMAGE_NAME_ENTRY_SIZE;
    auto next_entry = [&]() -> uint8_t* {
        if (entry >= entries_max)
            return nullptr;
        return b + IMAGE_NAME_TABLE + IMAGE_NAME_ENTRY_SIZE * entry++;
    };

    put_blank_entry(next_entry());
    for (int m = 0; m < PERS_MODES; m++) {
        const uint8_t* name = file.modes[m].name;
        if (name[0] == 0)
            continue;
        uint8_t* e = next_entry();
        if (!e)
            break;
        int copying_name = 1;
        for (int k = 0; k < IMAGE_NAME_ENTRY_SIZE; k++) {
            if (name[k] == 0)
                copying_name = 0;
            e[k] = copying_name ? name[k] : 0;
        }
    }
    if (uint8_t* e = next_entry())
        put_blank_entry(e);
    for (int m = 0; m < PERS_MODES; m++) {
        for (int c = 0; c < PERS_CHANNELS; c++) {
            const uint8_t* name = file.modes[m].channels[c].bytes + PCH_NAME;
            if (name[0] == 0)
                continue;
            uint8_t* e = next_entry();
            if (!e)
                break;
            e[0] = ' ';
            e[1] = ' ';
            int copying_name = 1;
            for (int k = 0; k < PCH_NAME_MAX; k++) {
                if (name[k] == 0)
                    copying_name = 0;
                e[2 + k] = copying_name ? name[k] : 0;
            }
        }
    }

    for (int i = 0; i < IMAGE_PHONE_COUNT; i++)
        put_phone_record(file, i, b + IMAGE_PHONE_RECORDS + IMAGE_PHONE_RECORD_SIZE * i);

    image_seal_area(image, IMAGE_AREA_NAMES);
}
