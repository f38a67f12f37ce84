// The service history: the store the place names, with the rows that wait
// on disk added before anything else.
#include "backup/history.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "backup/backup.h"
#include "backup/digest.h"
#include "data/image.h"
#include "platform/store.h"

namespace {

// Answers questions about a radio's past from one store, either an SQLite file or a PostgreSQL
// server, chosen anew by store_of in each call. Adding and reading both try to move the waiting
// rows into the store first, so their order is kept. On top of plain selects sit the chain check,
// the linking of serial numbers that belong to one radio, and the search for an image to restore.
// Where a lookup returns 0, an empty message means "none found" and a filled one means the store
// failed, so messages are cleared early and tested after nested calls.
constexpr int LINK_ROUNDS = 32;  // serial changes followed at the most

std::unique_ptr<HistoryStore> store_of(const HistoryPlace& place) {
  if (!place.url.empty()) return history_store_postgresql(place.url);
  return history_store_sqlite(history_path(place.folder));
}

// Adds the rows that wait, oldest first; stops at the first the store does
// not take, so that they arrive in order.
int add_pending(HistoryStore& store, const std::string& folder, std::string* message) {
  // The waiting file is dropped after the store took the row, not before, so a stop between the
  // two steps leaves the row on disk instead of losing it.
  for (const HistoryPending& pending : history_pending_ready(folder)) {
    if (!store.add(pending.row, pending.images, message)) return 0;
    history_pending_drop(pending.path);
  }
  return 1;
}

// The store opened to read, with the rows that wait added first where they
// can be.
int open_to_read(const HistoryPlace& place, std::unique_ptr<HistoryStore>* store,
                 std::string* message) {
  if (!history_pending_ready(place.folder).empty()) {
    std::unique_ptr<HistoryStore> writer = store_of(place);
    // A failure to add waiting rows does not stop the reading, and its text is kept out of
    // `message`, where callers would take it for a failed lookup. The writer is gone at the end of
    // this block, before the store is opened for reading.
    std::string ignored;
    if (writer->open(1, &ignored)) add_pending(*writer, place.folder, &ignored);
  }
  *store = store_of(place);
  return (*store)->open(0, message);
}

// When the digest cannot be computed the result is "", which does not equal a real digest, so the
// comparison fails.
std::string sha256_of(const std::string& bytes) {
  char hex[DIGEST_HEX_SIZE];
  digest_sha256_hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), hex);
  return hex;
}

// The radio is known to hold what the row says it read or wrote: nothing a
// write left in doubt.
int state_trusted(const HistoryRow& row) {
  // The first test matches a prefix, so text after "unchanged" is allowed; the second state must
  // match exactly.
  return row.radio_state.rfind("unchanged", 0) == 0 || row.radio_state == "holds the image written";
}

int image_whole(const std::string& bytes) {
  // The size test has to come first: the cast reads a full RadioImage from the string's bytes.
  return bytes.size() == IMAGE_SIZE &&
         image_check(*reinterpret_cast<const RadioImage*>(bytes.data())).fails == 0;
}

}  // namespace

std::string history_path(const std::string& folder) { return folder + "/" + BACKUP_HISTORY_NAME; }

std::string history_location(const HistoryPlace& place) {
  return place.url.empty() ? history_path(place.folder) : history_url_shown(place.url);
}

int history_add(const HistoryPlace& place, const HistoryRow& row,
                const std::vector<HistoryImage>& images, std::string* message) {
  // Only the SQLite file needs its folder made here; with a server this step is skipped.
  if (place.url.empty() && !store_make_folders(place.folder.c_str())) {
    *message = "history " + history_path(place.folder) + ": " + std::strerror(errno);
    return 0;
  }
  std::unique_ptr<HistoryStore> store = store_of(place);
  if (!store->open(1, message)) return 0;
  // If a waiting row cannot be added, the new one is not added either, since it would land ahead
  // of older rows.
  if (!add_pending(*store, place.folder, message)) return 0;
  return store->add(row, images, message);
}

int history_list(const HistoryPlace& place, const HistoryFilter& filter,
                 std::vector<HistoryRow>* rows, std::string* message) {
  // Clearing first means a failed call leaves an empty list and not the rows of an earlier one.
  rows->clear();
  std::unique_ptr<HistoryStore> store;
  if (!open_to_read(place, &store, message)) return 0;
  return store->select(filter, rows, message);
}

int history_get(const HistoryPlace& place, int64_t id, HistoryRow* row, std::string* message) {
  message->clear();
  std::unique_ptr<HistoryStore> store;
  if (!open_to_read(place, &store, message)) return 0;
  return store->select_id(id, row, message);
}

int history_image(const HistoryPlace& place, const std::string& sha256, std::string* bytes,
                  std::string* message) {
  message->clear();
  std::unique_ptr<HistoryStore> store;
  if (!open_to_read(place, &store, message)) return 0;
  if (store->image(sha256, bytes, message)) return 1;
  // A filled message is a store failure and ends the search; an empty one means the store has no
  // such image, and the backup files are tried.
  if (!message->empty()) return 0;
  // Rows added by an earlier version name only their backup file.
  std::vector<HistoryRow> rows;
  if (!store->select(HistoryFilter(), &rows, message)) return 0;
  for (const HistoryRow& row : rows) {
    if (row.sha256_before != sha256 || row.backup.empty()) continue;
    std::string kept;
    // The file is hashed again because it may have been replaced or edited since the row was
    // written; a mismatch moves on to the next row that names the same hash.
    if (store_read_file(row.backup.c_str(), IMAGE_SIZE, kept) && sha256_of(kept) == sha256) {
      *bytes = kept;
      return 1;
    }
  }
  return 0;
}

int history_verify(const HistoryPlace& place, const std::string& kept_head, HistoryVerdict* verdict,
                   std::string* message) {
  *verdict = HistoryVerdict();
  std::unique_ptr<HistoryStore> store;
  if (!open_to_read(place, &store, message)) return 0;
  HistoryFilter all;
  // The chain can be followed in this direction only, as each row carries the hash of the one
  // before it.
  all.oldest_first = 1;
  std::vector<HistoryRow> rows;
  if (!store->select(all, &rows, message)) return 0;
  std::string prev;
  int64_t prev_id = 0;
  for (const HistoryRow& row : rows) {
    ++verdict->rows;
    // Rows without a hash are accepted only ahead of the first chained row; prev_id is still 0
    // there because this branch does not set it. After that, a missing hash is an error.
    if (row.hash.empty() && prev_id == 0) {
      ++verdict->unchained;  // kept before rows were chained
      continue;
    }
    if (verdict->bad_id == 0) {
      // The first chained row must have an empty prev_hash, as `prev` starts empty. If row 4 is
      // removed, row 5 still carries row 4's hash while `prev` holds row 3's, so row 5 is reported
      // as not following row 3.
      if (row.hash.empty())
        verdict->why = "it has no hash";
      else if (row.prev_hash != prev)
        verdict->why = prev_id == 0 ? "the rows before it were removed"
                                    : "it does not follow row " + std::to_string(prev_id) +
                                          ": a row between them was removed or changed";
      else if (history_row_hash(row) != row.hash)
        verdict->why = "its content was changed";
      if (!verdict->why.empty()) verdict->bad_id = row.id;
    }
    // Only the position is noted. A kept head that is not found leaves kept_at at 0 and does not
    // set bad_id, so the caller has to test it. The walk goes on after a bad row so that this and
    // the head are still filled in.
    if (!kept_head.empty() && row.hash == kept_head) verdict->kept_at = row.id;
    prev = row.hash;
    prev_id = row.id;
    verdict->head_id = row.id;
    verdict->head = row.hash;
  }
  // Images are checked only when the rows hold. A changed image fills `why` but leaves bad_id at
  // 0, so bad_id alone does not tell whether the history is intact.
  if (verdict->bad_id == 0) {
    std::vector<HistoryImage> images;
    if (!store->images(&images, message)) return 0;
    for (const HistoryImage& image : images)
      if (sha256_of(image.bytes) != image.sha256) {
        verdict->why = "the image " + image.sha256 + " was changed";
        break;
      }
  }
  return 1;
}

int history_serials_of(const HistoryPlace& place, const std::string& serial,
                       std::vector<std::string>* serials, std::string* message) {
  std::unique_ptr<HistoryStore> store;
  if (!open_to_read(place, &store, message)) return 0;
  std::set<std::string> known = {serial};
  std::vector<std::string> asked;
  // Searches outward in rounds. With one row changing A to B and another B to C, asking for A
  // finds B in round one and C in round two; round three adds nothing, and the fourth finds
  // nothing fresh and stops. Reaching the limit is no error: the serials found so far are
  // returned.
  for (int round = 0; round < LINK_ROUNDS; ++round) {
    std::vector<std::string> fresh;
    for (const std::string& s : known)
      if (std::find(asked.begin(), asked.end(), s) == asked.end()) fresh.push_back(s);
    if (fresh.empty()) break;
    for (const std::string& s : fresh) {
      asked.push_back(s);
      HistoryFilter filter;
      filter.serial = s;
      std::vector<HistoryRow> rows;
      if (!store->select(filter, &rows, message)) return 0;
      for (const HistoryRow& row : rows)
        for (const std::string* other : {&row.serial, &row.serial_after})
          if (!other->empty()) known.insert(*other);
    }
  }
  serials->assign(known.begin(), known.end());
  return 1;
}

int history_same_radio(const HistoryPlace& place, const std::string& a, const std::string& b) {
  // Without this test, two radios that both lack a serial number would be taken for one.
  if (a.empty() || b.empty()) return 0;
  std::vector<std::string> serials;
  std::string ignored;
  if (!history_serials_of(place, a, &serials, &ignored)) return 0;
  // The list includes `a` itself, so equal serials give 1 once the lookups succeed, even if the
  // history has no row for them.
  return std::find(serials.begin(), serials.end(), b) != serials.end();
}

int history_last_good(const HistoryPlace& place, const std::string& serial, HistoryRow* row,
                      std::string* sha256, std::string* bytes, std::string* message) {
  message->clear();
  std::vector<std::string> serials;
  if (!history_serials_of(place, serial, &serials, message)) return 0;
  std::unique_ptr<HistoryStore> store;
  if (!open_to_read(place, &store, message)) return 0;
  std::vector<HistoryRow> rows;
  for (const std::string& s : serials) {
    HistoryFilter filter;
    filter.serial = s;
    if (!store->select(filter, &rows, message)) return 0;
  }
  // A row that changed the serial can turn up under both numbers. Sorting by id puts such copies
  // side by side, which std::unique needs, and gives the order in time that the walk below depends
  // on.
  std::sort(rows.begin(), rows.end(),
            [](const HistoryRow& a, const HistoryRow& b) { return a.id < b.id; });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const HistoryRow& a, const HistoryRow& b) { return a.id == b.id; }),
             rows.end());
  // Each row's candidates, in the order they were held: what it read (when
  // the row before left the radio known), then what it wrote and verified.
  struct Candidate {
    // Points into `rows`, which must therefore not be changed once candidates are collected.
    const HistoryRow* row;
    std::string sha256;
  };
  std::vector<Candidate> candidates;
  int known = 1;
  for (const HistoryRow& r : rows) {
    // `known` still describes the row before this one. If row 2 leaves the radio in doubt, the
    // image row 3 read is passed over even when its checksums hold; if row 3 then ends
    // "unchanged", what row 4 read counts again.
    if (known && r.before_check == HISTORY_CHECKS_HOLD && !r.sha256_before.empty())
      candidates.push_back({&r, r.sha256_before});
    if (r.radio_state == "holds the image written" && !r.sha256_after.empty())
      candidates.push_back({&r, r.sha256_after});
    known = state_trusted(r);
  }
  // Newest first. Within one row the written image was pushed after the one read, so it is tried
  // before it.
  for (auto c = candidates.rbegin(); c != candidates.rend(); ++c) {
    std::string kept;
    // An image that is no longer kept anywhere gives way to the next older candidate, while a
    // store failure ends the search, since going on could return an older image than the right
    // one.
    if (!history_image(place, c->sha256, &kept, message)) {
      if (!message->empty()) return 0;
      continue;
    }
    if (!image_whole(kept)) continue;
    *row = *c->row;
    *sha256 = c->sha256;
    *bytes = kept;
    return 1;
  }
  return 0;
}

int history_last_known(const HistoryPlace& place, const std::string& serial, HistoryRow* row,
                       std::string* sha256, std::string* message) {
  message->clear();
  std::vector<std::string> serials;
  if (!history_serials_of(place, serial, &serials, message)) return 0;
  std::unique_ptr<HistoryStore> store;
  if (!open_to_read(place, &store, message)) return 0;
  HistoryRow newest;
  for (const std::string& s : serials) {
    HistoryFilter filter;
    filter.serial = s;
    std::vector<HistoryRow> rows;
    if (!store->select(filter, &rows, message)) return 0;
    for (const HistoryRow& r : rows)
      if (r.id > newest.id) newest = r;
  }
  // An id of 0 means no row was found; this relies on a fresh HistoryRow starting with id 0 and on
  // stored ids being above it.
  if (newest.id == 0) return 0;
  *row = newest;
  // After a verified write the radio holds the new image, after an unchanged state the one read
  // before. Unlike history_last_good, this does not fall back to an older row when the newest is
  // in doubt.
  if (newest.radio_state == "holds the image written")
    *sha256 = newest.sha256_after;
  else if (newest.radio_state.rfind("unchanged", 0) == 0)
    *sha256 = newest.sha256_before;
  else
    sha256->clear();  // left in doubt
  return 1;
}
