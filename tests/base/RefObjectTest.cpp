/*
 * Checks that an object counts its own references from zero, that each CRefPtr holds one, and that
 * the release of the last one deletes the object. Tracked counts deletions in an int outside
 * itself, which can still be read once the object is gone.
 */
#include <gtest/gtest.h>

#include "base/RefObject.h"

namespace {

struct Tracked : CRefObject {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

TEST(RefObject, CountStartsAtZeroAndLastReleaseDeletes) {
    int deaths = 0;
    auto* t = new Tracked(&deaths);
    EXPECT_EQ(t->GetRefCount(), 0u);
    t->AddRef();
    t->AddRef();
    t->Release();
    EXPECT_EQ(deaths, 0);
    t->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(RefObject, PointerHoldsOneReferencePerHolder) {
    int deaths = 0;
    CRefPtr<Tracked> a(new Tracked(&deaths));
    EXPECT_EQ(a->GetRefCount(), 1u);
    {
        CRefPtr<Tracked> b = a;
        CRefPtr<CRefObject> base = b;
        // a, b and base hold one each. The move below hands b's reference over, so the count stays
        // 3.
        EXPECT_EQ(a->GetRefCount(), 3u);
        CRefPtr<Tracked> moved = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a->GetRefCount(), 3u);
    }
    EXPECT_EQ(a->GetRefCount(), 1u);
    // If the old reference were released before the new one was taken, the count would reach 0 and
    // delete the object.
    a = a.Get();  // self-assignment through the raw pointer keeps the object alive
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a->GetRefCount(), 1u);
    a = nullptr;
    EXPECT_EQ(deaths, 1);
}

}  // namespace
