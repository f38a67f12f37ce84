// The fleet's delivery sheet from the cables of a finished run.
#include "fleet/sheet.h"

#include <ctime>

#include "backup/digest.h"
#include "data/personality.h"
#include "fleet/report.h"
#include "platform/store.h"
#include "sheet/save.h"

namespace {

constexpr size_t PLAN_MAX_SIZE = 1u << 20;  // a plan is a file or its text
constexpr int IMAGE_FRAMES = 192;

// An empty buffer to begin with means a field that yields nothing gives an empty string.
std::string text_of(const PersonalityFile& pf, const PfText& field) {
  char text[64] = "";
  personality_text(pf, field, text);
  return text;
}

// What the cable's radio holds of the frames, as far as the run knows.
std::string frames_of(const CableView& view) {
  // With 192 frames counted, a programmed radio shows "192 of 192" and an unproved one "192 of
  // 192, not proved"; a partly written one gets no count.
  const std::string sent = std::to_string(view.frames) + " of " + std::to_string(IMAGE_FRAMES);
  switch (view.outcome) {
    case CABLE_PROGRAMMED: return sent;
    case CABLE_UNPROVED: return sent + ", not proved";
    case CABLE_PARTLY: return "some: partly written";
    default: return "0";
  }
}

// Unproved and partly written radios count too, since their contents may no longer be what was
// read.
bool written(const CableView& view) {
  return view.outcome == CABLE_PROGRAMMED || view.outcome == CABLE_UNPROVED ||
         view.outcome == CABLE_PARTLY;
}

}  // namespace

FleetSheet fleet_sheet(FleetRun& run, const std::string& plan, const std::string& table) {
  FleetSheet sheet;
  sheet.plan = plan;
  sheet.table = table;
  std::string bytes;
  char digest[DIGEST_HEX_SIZE] = "";
  // If the plan can't be read within the size limit, digest stays empty and the sheet is still
  // made.
  if (store_read_file(plan.c_str(), PLAN_MAX_SIZE, bytes))
    digest_sha256_hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), digest);
  sheet.plan_sha256 = digest;
  time_t now = time(nullptr);
  struct tm local;
  // The date takes ten characters and its terminator, which fits; it stays empty if the local time
  // can't be had.
  char printed[16] = "";
  if (localtime_r(&now, &local)) strftime(printed, sizeof printed, "%Y-%m-%d", &local);
  sheet.printed = printed;

  std::vector<CableView> views = fleet_views(run);
  for (size_t i = 0; i < views.size() && i < run.cables.size(); ++i) {
    const CableView& view = views[i];
    // The cable is read here directly, not through its view, so the run must have finished.
    const FleetCable& cable = *run.cables[i];
    FleetSheetRadio radio;
    radio.cable = view.device;
    radio.serial_before = view.serial;
    radio.row = view.assignment;
    radio.frames = frames_of(view);
    radio.outcome = fleet_outcome_line(view);
    radio.backup = view.backup;
    if (written(view)) {
      // These values come from the personality meant for the radio, not from reading it back; for
      // a partly written radio they are the intended ones.
      const PersonalityFile& pf = cable.personality;
      radio.serial_after = text_of(pf, PF_SERIAL_TEXT);
      radio.ko_star_id = std::to_string(personality_word(pf, PF_KOSTAR_ID));
      // Lines count from 1 and empty ones leave no separator: "A", "", "C" becomes "A / C".
      for (int line = 1; line <= PF_RADIO_TEXT_LINES; ++line) {
        std::string text = text_of(pf, pf_radio_text_line(line));
        if (text.empty()) continue;
        if (!radio.radio_text.empty()) radio.radio_text += " / ";
        radio.radio_text += text;
      }
    } else {
      // Nothing was written, so the serial after is the serial before.
      radio.serial_after = view.serial;
    }
    sheet.radios.push_back(radio);
  }
  return sheet;
}

int fleet_sheet_save(FleetRun& run, const std::string& plan, const std::string& table,
                     const std::string& path, std::string* message) {
  FleetSheet sheet = fleet_sheet(run, plan, table);
  std::string page;
  // The kind is settled once from the path, so the page built and the kind passed to the save
  // agree.
  const SheetKind kind = sheet_kind_of(path);
  if (kind == SHEET_CSV)
    sheet_fleet_csv(page, sheet);
  else
    sheet_fleet_html(page, sheet);
  return sheet_save(path, kind, page, message);
}
