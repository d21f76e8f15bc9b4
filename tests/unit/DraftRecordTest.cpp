/*
 * Checks the record that counts settles of documents and decides from the count in a draft whether
 * that draft still stands. Settles are numbered upwards from 1, and the record keeps the latest
 * number of each path. The tests seal a record and open it again, refuse altered or foreign bytes,
 * and go through the verdicts of standingOf, including those after old entries were dropped.
 */
#include "documents/DraftRecord.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/SecureRandom.h"

namespace {

const SecretBytes sealKey = Seal::deriveKey("record-key-of-thirty-two-bytes!!");
const SecretBytes otherSealKey = Seal::deriveKey("another-record-key-thirty-two-b!");

// A record of three settles: /a, /b, then /a again.
DraftRecord counted(SecureRandom& random) {
    // Afterwards /a stands at 3 and /b at 2, with 3 as the latest number: settling /a again
    // replaces its 1.
    DraftRecord record;
    std::string error;
    EXPECT_TRUE(DraftRecord::begin(random, record, error)) << error;
    for (const char* path : {"/a", "/b", "/a"}) record.settle(path);
    return record;
}

Seal::Work draftOf(const std::string& path, bool countRecorded, std::string recordId, std::uint64_t count) {
    Seal::Work work;
    work.path.assign(path);
    // False stands for a draft of an earlier build, which holds no count. True with an empty
    // recordId stands for one written while no record could be.
    work.countRecorded = countRecorded;
    work.recordId = std::move(recordId);
    work.count = count;
    return work;
}

TEST(DraftRecordTest, ASealedRecordOpensAsItWasAndRefusesAnyChange) {
    const std::unique_ptr<SecureRandom> random = makeSystemSecureRandom();
    const DraftRecord record = counted(*random);
    ASSERT_EQ(record.id.size(), DraftRecord::idBytes);
    EXPECT_EQ(record.latest, 3u);
    const SecretBytes key = DraftRecord::keyFrom(sealKey);
    EXPECT_NE(key, sealKey) << "a key of its own, never the drafts'";
    std::string sealed, error;
    ASSERT_TRUE(record.seal(key, *random, sealed, error)) << error;
    EXPECT_LE(sealed.size(), DraftRecord::fileLimit);

    DraftRecord back;
    ASSERT_TRUE(DraftRecord::open(key, sealed, back, error)) << error;
    EXPECT_EQ(back.id, record.id);
    EXPECT_EQ(back.latest, record.latest);
    EXPECT_EQ(back.floor, record.floor);
    EXPECT_EQ(back.settled, record.settled);

    // Every byte is covered, the header too: a number lowered or an entry dropped is refused.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        // A fresh copy each turn, so exactly one bit differs from the sealed bytes.
        std::string changed = sealed;
        changed[i] ^= 0x01;
        EXPECT_FALSE(DraftRecord::open(key, changed, back, error)) << "byte " << i;
        // back held the good record before the first turn, so a refused open must also clear what
        // was there.
        EXPECT_TRUE(back.settled.empty());
    }
    EXPECT_FALSE(DraftRecord::open(key, sealed.substr(0, sealed.size() - 1), back, error));
    EXPECT_FALSE(DraftRecord::open(DraftRecord::keyFrom(otherSealKey), sealed, back, error));
    EXPECT_FALSE(DraftRecord::open(sealKey, sealed, back, error)) << "the drafts' key does not open it";
    // Nor is one taken for the other.
    Seal::Work work;
    EXPECT_FALSE(Seal::open(key, sealed, work, error));
    work.text.assign("pay Bob 100");
    std::string draft;
    // Sealed with the record's own key, so the refusal below has to come from telling a draft from
    // a record, not from a wrong key.
    ASSERT_TRUE(Seal::close(key, work, *random, draft, error)) << error;
    EXPECT_FALSE(DraftRecord::open(key, draft, back, error));
}

TEST(DraftRecordTest, ADraftStandsOnlyWhileNoSettleOfItsDocumentCameAfterIt) {
    using State = DraftRecord::State;
    using Standing = DraftRecord::Standing;
    const std::unique_ptr<SecureRandom> random = makeSystemSecureRandom();
    const DraftRecord record = counted(*random);
    const std::string id = record.id;
    // As long as a real id, so the mismatch lies in the content and not in the length.
    const std::string otherId(DraftRecord::idBytes, 'x');
    // A draft is current when its count is not below the last settle of its path: for /a, settled
    // at 3, a count of 3 stands and 2 is stale. A count of 4 is above the record's latest, so the
    // record must be the older one. State and id weigh more than the numbers: with another id, the
    // same 3 gives recordGone.
    const struct {
        const char* label;
        State state;
        Seal::Work draft;
        Standing expected;
    } rows[] = {
        {"made after its document's last settle", State::present, draftOf("/a", true, id, 3), Standing::current},
        {"made before it", State::present, draftOf("/a", true, id, 2), Standing::stale},
        {"made before any settle of its document", State::present, draftOf("/b", true, id, 0), Standing::stale},
        {"of a document never settled", State::present, draftOf("/c", true, id, 0), Standing::current},
        {"newer than the record", State::present, draftOf("/a", true, id, 4), Standing::recordOlder},
        {"counted against another record", State::present, draftOf("/a", true, otherId, 3), Standing::recordGone},
        {"counted against a record now missing", State::missing, draftOf("/c", true, id, 3), Standing::recordGone},
        {"any draft, the record damaged", State::damaged, draftOf("/c", false, "", 0), Standing::recordDamaged},
        {"earlier build, document settled since", State::present, draftOf("/a", false, "", 0), Standing::stale},
        {"earlier build, document never settled", State::present, draftOf("/c", false, "", 0), Standing::current},
        {"earlier build, no record yet", State::missing, draftOf("/a", false, "", 0), Standing::current},
        {"no record could be written, document settled since", State::present, draftOf("/b", true, "", 0),
         Standing::stale},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(record.standingOf(row.state, row.draft), row.expected);
    }
}

TEST(DraftRecordTest, PastItsLimitTheLongestSettledGoesAndWhatItCountedIsNotGuessed) {
    using Standing = DraftRecord::Standing;
    const std::unique_ptr<SecureRandom> random = makeSystemSecureRandom();
    DraftRecord record;
    std::string error;
    ASSERT_TRUE(DraftRecord::begin(*random, record, error)) << error;
    // With room for two, settling /c drops /a, whose number 1 becomes the floor; /b keeps 2 and /c
    // has 3.
    for (const char* path : {"/a", "/b", "/c"}) record.settle(path, 2);
    EXPECT_EQ(record.settled.size(), 2u);
    EXPECT_EQ(record.floor, 1u);
    // /a has no entry any more. A count of 0 lies below the floor of 1, so a settle of /a may have
    // come after the draft, and the answer is forgotten instead of a guess.
    EXPECT_EQ(record.standingOf(DraftRecord::State::present, draftOf("/a", true, record.id, 0)), Standing::forgotten);
    EXPECT_EQ(record.standingOf(DraftRecord::State::present, draftOf("/a", false, "", 0)), Standing::forgotten);
    // A count that reaches the floor is later than anything dropped, so a path without an entry
    // can be called current again.
    EXPECT_EQ(record.standingOf(DraftRecord::State::present, draftOf("/a", true, record.id, 1)), Standing::current);
    EXPECT_EQ(record.standingOf(DraftRecord::State::present, draftOf("/c", true, record.id, 2)), Standing::stale);
}

}  // namespace
