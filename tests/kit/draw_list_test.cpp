// A frame's draw list is drawn only where it differs from the last one. The
// pixels must come out exactly as drawing the whole list directly gives:
// random lists of every kind of draw, each changed a little (a draw moved,
// turned, scaled, swapped, put in or taken out, drawn in another state),
// drawn after their predecessor.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/soft_image.h"

namespace {

// The test frame's size; RandomOp places draws from 10 pixels before each edge to 9 past it, so
// many of them clip, and the partial-draw count compares changed areas against the full kWidth ×
// kHeight.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// One recorded draw: RandomOp fills every field and Draw reads only those its kind uses, with kind
// 0 to 5 picking a graph draw and any other kind a box; the defaults, level 255 and red 255, make
// Draw choose BlendModeNone.
struct Op {
    int kind = 0;
    int graph = 0;  // index into the graphs
    int x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0;
    int level = 255, red = 255, sampling = 1, transparent = 1, border = 0;
    double scale = 1.0, angle = 0.0;
};

class DrawListTest : public ::testing::Test {
protected:
    // Seed 7 fixes the pictures, so every run draws the same four graphs, sized 5×4, 11×9, 17×14
    // and 23×19 for i from 0 to 3.
    void SetUp() override {
        kit::SetBackBufferSize(kWidth, kHeight);
        std::mt19937 random(7);
        for (int i = 0; i < 4; ++i) {
            const int w = 5 + i * 6, h = 4 + i * 5;
            graphs_.push_back(Make(w, h, [&](int, int) {
                // Opaque, clear and in between, so blending shows.
                const std::uint32_t a = (random() % 3 == 0) ? 0 : (random() % 2 ? 255 : random() % 256);
                // The alpha goes in the top byte and 24 random bits fill the colour; a is drawn in
                // its own statement, so the order of generator calls is fixed.
                return a << 24 | (random() & 0xFFFFFFu);
            }));
        }
        // Built after the graphs, so it does not shift the random pixels above.
        rule_ = MakeRule();
    }
    // Ends any list a failed assertion left open, frees every handle, and puts the blend,
    // brightness and sampling state back to alpha at 255, full brightness and bilinear, since Draw
    // changes them on every op.
    void TearDown() override {
        kit::EndDrawList();
        kit::DeleteAllGraphHandles();
        kit::DeleteAllSoftImages();
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        kit::SetDrawBrightness(255, 255, 255);
        kit::SetDrawSamplingMode(kit::SamplingBilinear);
    }

    // A 20×20 opaque mask whose low byte runs (x × 13 + y × 7) & 0xFF, so its level varies across
    // the picture: at (1, 1) it is 20; the soft image is only needed to build the rule and is
    // released at once.
    static int MakeRule() {
        const int image = kit::CreateArgbSoftImage(20, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) kit::GetSoftImageRow(image, y)[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 13 + y * 7) & 0xFF);
        const int rule = kit::CreateRuleGraphFromSoftImage(image);
        kit::DeleteSoftImageHandle(image);
        return rule;
    }

    // Calls pixel in row order, y outer and x inner; the SetUp callback draws from one shared
    // generator, so this order decides which pixel gets which random value.
    static int Make(int w, int h, const std::function<std::uint32_t(int, int)>& pixel) {
        const int image = kit::CreateArgbSoftImage(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) kit::GetSoftImageRow(image, y)[x] = pixel(x, y);
        const int graph = kit::ConvertSoftImageToGraph(image);
        kit::DeleteSoftImageHandle(image);
        return graph;
    }

    // Every field is drawn in a fixed order, so one seed always gives the same ops: x from -10 to
    // kWidth + 9, y from -10 to kHeight + 9, w and h from 1 to 30, sx and sy from -2 to 3, scale
    // from 0.5 to 2.4 and angle from 0 to 6.27 radians.
    Op RandomOp(std::mt19937& random) const {
        Op op;
        op.kind = static_cast<int>(random() % 7);
        op.graph = static_cast<int>(random() % graphs_.size());
        op.x = static_cast<int>(random() % (kWidth + 20)) - 10;
        op.y = static_cast<int>(random() % (kHeight + 20)) - 10;
        op.w = 1 + static_cast<int>(random() % 30);
        op.h = 1 + static_cast<int>(random() % 30);
        op.sx = static_cast<int>(random() % 6) - 2;
        op.sy = static_cast<int>(random() % 6) - 2;
        op.level = static_cast<int>(random() % 256);
        // Half the ops keep full red, so together with level 255 some of them take the
        // BlendModeNone branch in Draw.
        op.red = random() % 2 ? 255 : static_cast<int>(random() % 256);
        op.sampling = static_cast<int>(random() % 2);
        op.transparent = static_cast<int>(random() % 2);
        op.border = static_cast<int>(random() % 256);
        op.scale = 0.5 + (random() % 20) / 10.0;
        op.angle = (random() % 628) / 100.0;
        return op;
    }

    // Sets all three pieces of state before each op, so an op is drawn in its own state and never
    // in the previous op's.
    void Draw(const Op& op) const {
        const int g = graphs_[static_cast<std::size_t>(op.graph)];
        // Only an op at full level and full red draws without blending; any other op blends at
        // op.level.
        kit::SetBlendModeAndLevel(op.level == 255 && op.red == 255 ? kit::BlendModeNone : kit::BlendModeAlpha, op.level);
        kit::SetDrawBrightness(op.red, 255, 255);
        kit::SetDrawSamplingMode(op.sampling);
        switch (op.kind) {
        case 0: kit::DrawGraphAt(op.x, op.y, g, op.transparent); break;
        case 1: kit::DrawGraphRect(op.x, op.y, op.sx, op.sy, op.w, op.h, g, op.transparent); break;
        case 2: kit::DrawGraphStretched(op.x, op.y, op.x + op.w, op.y + op.h, g, op.transparent); break;
        case 3: kit::DrawGraphRotatedScaled(op.x, op.y, op.scale, op.angle, g, op.transparent); break;
        case 4:
            // Corners from the top left, going clockwise, each nudged off the rectangle x, y to x
            // + w, y + h, so the quad is no rectangle: (x, y), (x + w, y + 2), (x + w - 3, y + h),
            // (x + 1, y + h - 2).
            kit::DrawGraphOnQuad(op.x, op.y, op.x + op.w, op.y + 2, op.x + op.w - 3, op.y + op.h, op.x + 1, op.y + op.h - 2, g,
                                 op.transparent);
            break;
        // With sx from -2 to 3, the last argument runs from 1 to 10.
        case 5: kit::DrawGraphThroughRule(op.x, op.y, g, rule_, op.border, 1 + op.sx * op.sx); break;
        default:
            // The colour grows with the level: level 2 gives 0x20406.
            kit::DrawRectBox(op.x, op.y, op.x + op.w, op.y + op.h, static_cast<std::uint32_t>(op.level * 0x10203),
                             op.transparent);
            break;
        }
    }

    void DrawAll(const std::vector<Op>& ops) const {
        // Every list starts from a cleared target, so the before and after frames do not depend on
        // what was there.
        kit::ClearDrawTarget();
        for (const Op& op : ops) Draw(op);
    }

    // Copies pitch × height words, so any padding past the width is compared as well.
    static std::vector<std::uint32_t> Pixels() {
        const kit::BackBufferView b = kit::GetBackBuffer();
        return {b.pixels, b.pixels + static_cast<std::size_t>(b.pitch) * static_cast<std::size_t>(b.height)};
    }

    // Picture handles, indexed by Op::graph.
    std::vector<int> graphs_;
    // Stays -1 until SetUp builds the rule.
    int rule_ = -1;
};

// In each of 400 rounds a random list is changed once or twice, drawn as a list after its
// predecessor, and compared with the changed list drawn directly on a fresh buffer.
TEST_F(DrawListTest, AListDrawnWhereItChangedEqualsTheWholeListDrawn) {
    std::mt19937 random(11);
    int drawnInPart = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<Op> before;
        // One to twelve ops per list.
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) before.push_back(RandomOp(random));
        std::vector<Op> after = before;
        const int changes = 1 + static_cast<int>(random() % 2);
        for (int c = 0; c < changes; ++c) {
            // The index is taken from the current size, since an earlier change may have inserted
            // or erased an op.
            const std::size_t at = random() % after.size();
            Op& op = after[at];
            switch (random() % 10) {
            // Moves by -3 to 3, so a change may also leave the op where it was.
            case 0: op.x += static_cast<int>(random() % 7) - 3; break;
            case 1: op.graph = static_cast<int>(random() % graphs_.size()); break;
            case 2: op.level = static_cast<int>(random() % 256); break;
            // A sprite turning or growing in place, drawn sharp or smooth,
            // with or without its transparency, tinted.
            case 3: op.angle += 0.05 + (random() % 100) / 100.0; break;
            case 4: op.scale += 0.1 + (random() % 10) / 10.0; break;
            case 5: op.sampling = 1 - op.sampling; break;
            case 6: op.transparent = 1 - op.transparent; break;
            // Adding 1 to 255 modulo 256 always gives a different red: 255 + 1 becomes 0.
            case 7: op.red = (op.red + 1 + static_cast<int>(random() % 255)) % 256; break;
            // The new op goes in before the one at the chosen index.
            case 8: after.insert(after.begin() + static_cast<std::ptrdiff_t>(at), RandomOp(random)); break;
            default:
                // At least one op is kept, so the next change still has an index to pick.
                if (after.size() > 1) after.erase(after.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            }
        }
        // The last frame, drawn whole (the buffer was just made), then this one.
        kit::SetBackBufferSize(kWidth, kHeight);
        // The previous frame, drawn as a list on the just-made buffer.
        kit::BeginDrawList();
        DrawAll(before);
        kit::EndDrawList();
        // Discards the area of the first list, so the area read after the second one holds only
        // what that list changed.
        kit::TakeBackBufferChangedArea();
        kit::BeginDrawList();
        DrawAll(after);
        kit::EndDrawList();
        // Read before the area is taken, so these are the pixels the list left.
        const std::vector<std::uint32_t> kept = Pixels();
        const kit::BackBufferArea area = kit::TakeBackBufferChangedArea();
        // Counts rounds where something changed but the area was smaller than the whole frame,
        // meaning the list really drew only in part.
        if (!area.Empty() && (area.x1 - area.x0) * (area.y1 - area.y0) < kWidth * kHeight) ++drawnInPart;

        // A fresh buffer and a direct draw give the reference pixels.
        kit::SetBackBufferSize(kWidth, kHeight);
        DrawAll(after);
        ASSERT_EQ(kept, Pixels()) << "round " << round;
    }
    // Most changes touch only part of the frame.
    EXPECT_GT(drawnInPart, 100);
}

// Drawing an identical list a second time must leave the change count where the first list left
// it.
TEST_F(DrawListTest, TheSameListAgainDrawsNothing) {
    std::mt19937 random(3);
    std::vector<Op> ops;
    for (int i = 0; i < 8; ++i) ops.push_back(RandomOp(random));
    kit::BeginDrawList();
    DrawAll(ops);
    kit::EndDrawList();
    const std::uint64_t changes = kit::GetBackBufferChangeCount();
    kit::BeginDrawList();
    DrawAll(ops);
    kit::EndDrawList();
    EXPECT_EQ(kit::GetBackBufferChangeCount(), changes);
    // Drawn by other means since: the next list is drawn whole again.
    kit::NoteBackBufferChanged();
    // Clears the area gathered so far, so the area read afterwards comes from the third list
    // alone.
    kit::TakeBackBufferChangedArea();
    kit::BeginDrawList();
    DrawAll(ops);
    kit::EndDrawList();
    const kit::BackBufferArea area = kit::TakeBackBufferChangedArea();
    // The full width and height show the list was drawn whole and not just where it changed.
    EXPECT_EQ(area.x1 - area.x0, kWidth);
    EXPECT_EQ(area.y1 - area.y0, kHeight);
}

// A read of the back buffer, or a drawn graph or its rule going away, in the
// middle of a list: what was kept is drawn first, so both see what direct drawing gives.
TEST_F(DrawListTest, ReadingTheBufferOrDeletingADrawnGraphDrawsTheListFirst) {
    // A frame-sized graph that receives the screen copy in the middle of the frame.
    const int copy = kit::CreateEmptyGraph(kWidth, kHeight, 0);
    // An opaque 10×10 picture, drawn without transparency.
    const int doomed = Make(10, 10, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 20 + y); });
    // Draws the same frame directly or as a list; the copy back over the whole frame at the end
    // makes the final pixels depend on what the mid-frame read saw.
    auto frame = [&](bool keep) {
        if (keep) kit::BeginDrawList();
        kit::ClearDrawTarget();
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 200);
        kit::DrawGraphAt(3, 4, graphs_[2], 1);
        kit::DrawGraphAt(20, 8, doomed, 0);
        // The copy must succeed and must hold the two draws made before it.
        EXPECT_EQ(kit::CopyScreenAreaToGraph(0, 0, kWidth, kHeight, copy), 0);
        kit::DrawRectBox(0, 0, kWidth, kHeight, 0x102030, 1);
        kit::DrawGraphAt(0, 0, copy, 0);
        if (keep) kit::EndDrawList();
        return Pixels();
    };
    const std::vector<std::uint32_t> direct = frame(false);
    // A fresh buffer, so the list version starts as the direct one did.
    kit::SetBackBufferSize(kWidth, kHeight);
    EXPECT_EQ(frame(true), direct);

    // The graph a kept draw shows, or the rule it is shown through, deleted
    // before the list ends.
    for (const bool deleteRule : {false, true}) {
        SCOPED_TRACE(deleteRule ? "the rule deleted" : "the drawn graph deleted");
        // Makes a new picture and rule on each call, since one of them is deleted while the list
        // is open and the other after it ends.
        auto deleting = [&](bool keep) {
            const int picture = Make(10, 10, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 20 + y); });
            const int rule = MakeRule();
            kit::SetBackBufferSize(kWidth, kHeight);
            if (keep) kit::BeginDrawList();
            kit::ClearDrawTarget();
            kit::SetBlendModeAndLevel(kit::BlendModeNone, 255);
            kit::DrawGraphThroughRule(2, 2, picture, rule, 100, 64);
            // Deleted before EndDrawList, while the kept draw still uses it.
            kit::DeleteGraphHandle(deleteRule ? rule : picture);
            if (keep) kit::EndDrawList();
            // The other handle is freed too, so the next pass starts with neither.
            kit::DeleteGraphHandle(deleteRule ? picture : rule);
            return Pixels();
        };
        const std::vector<std::uint32_t> drawn = deleting(false);
        kit::SetBackBufferSize(kWidth, kHeight);
        kit::ClearDrawTarget();
        // The draw must differ from a cleared frame, or the equality below would prove nothing.
        ASSERT_NE(drawn, Pixels()) << "the draw shows";
        EXPECT_EQ(deleting(true), drawn);
    }
}

}  // namespace
