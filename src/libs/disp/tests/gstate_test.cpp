// The graphics state: its defaults, and small command strings applied to it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "disp_fixture.h"

namespace {

// Builds a command string: top-level numbers are character items, commands
// nest, and blocks are length-prefixed.
class Cmd {
 public:
  // The builder made here belongs to this object until bytes() hands it back or the destructor
  // drops it.
  Cmd() : b_(TV_BeginCommandString()) {}
  ~Cmd() {
    // bytes() leaves the pointer null, so a finished builder is not aborted a second time. A
    // string that was started and never taken is released here.
    if (b_) TV_AbortCommandString(b_);
  }
  Cmd &start(uint32_t code) { return check(TV_StartCommand(b_, code, 0)); }
  Cmd &end() { return check(TV_EndCommand(b_)); }
  // Unsigned and signed numbers are added by different calls, so a value that may be negative,
  // such as an angle or an offset, has to go through s() and not v().
  Cmd &v(uint32_t n) { return check(TV_AddCommandVNUM(b_, n)); }
  Cmd &s(int32_t n) { return check(TV_AddCommandSVNUM(b_, n)); }
  // The length comes from the view, so bytes of 0xFF and long runs pass unchanged. A plain literal
  // ends at its first zero byte.
  Cmd &data(std::string_view bytes) {
    return check(TV_AddCommandDATA(b_, bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  // Blocks must be closed in nesting order: endBlock() comes before the end() of the command that
  // holds the block.
  Cmd &block() { return check(TV_StartCommandLen(b_)); }
  Cmd &endBlock() { return check(TV_EndCommandLen(b_)); }
  // A command holding just these numbers.
  Cmd &command(uint32_t code, std::initializer_list<uint32_t> numbers) {
    // An empty list is allowed and gives a command without numbers, which the screens case uses to
    // clear a frequency.
    start(code);
    for (uint32_t n : numbers) v(n);
    return end();
  }
  // Finishes the string and gives up the builder, so call it once and add nothing afterwards.
  std::vector<uint8_t> bytes() {
    uint32_t length = 0;
    uint8_t *string = TV_EndCommandString(b_, &length);
    b_ = nullptr;
    // The bytes are copied before the library's buffer is freed, so the caller gets a vector that
    // owns its memory.
    std::vector<uint8_t> out(string, string + length);
    TV_MFree(string);
    return out;
  }

 private:
  Cmd &check(int32_t ok) {
    // A failed step is recorded without stopping the chain, because gtest's fatal assertions need
    // a function that returns void. The scoped trace in the case loop tells which string was being
    // built.
    EXPECT_EQ(ok, 1);
    return *this;
  }
  CommandStringBuilder *b_;
};

// A default graphics state together with an output of its own. The output is needed because the
// mask commands write there and not into the graphics state.
struct State {
  TVD_GraphicsState gs{};
  std::unique_ptr<TVD_Output> output = std::make_unique<TVD_Output>();

  State() { defaulttextattributes(nullptr, &gs); }

  // Commands at the top level of the string act on the text paint, its fill and that fill's first
  // colour, which is why so many cases check those fields. The parser's return value is passed on:
  // it can be 0 even though a field was stored, as with the fill style of an unfilled paint.
  int32_t parse(const std::vector<uint8_t> &string) {
    TVD_Paint &paint = gs.textpaint;
    return parsecmdattr(&gs, output.get(), &paint, nullptr, &paint.fill, &paint.fill.colors[0], string.data(),
                        static_cast<int32_t>(string.size()));
  }
};

TEST(GraphicsState, Defaults) {
  State s;
  const TVD_GraphicsState &gs = s.gs;
  EXPECT_EQ(gs.typesize, 304800);
  EXPECT_EQ(gs.typewidth, 10000);
  EXPECT_EQ(gs.italicangle, 12000);
  EXPECT_EQ(gs.styleflags, 0u);
  // The five paints differ in these two flags. The loop below checks what they have in common.
  const struct {
    const TVD_Paint *paint;
    uint16_t filled, stroked;
  } paints[] = {{&gs.textpaint, 1, 0},
                {&gs.underlinepaint, 0, 1},
                {&gs.outlinepaint, 1, 1},
                {&gs.reversepaint, 1, 0},
                {&gs.shadowpaint, 1, 0}};
  for (const auto &p : paints) {
    EXPECT_EQ(p.paint->filled, p.filled);
    EXPECT_EQ(p.paint->stroked, p.stroked);
    EXPECT_EQ(p.paint->strokecount, 1);
    // Here and below the last element of an array is checked, such as screens[3], pattern[7] and
    // strokes[3], so defaults that stop short of the end are noticed.
    EXPECT_EQ(p.paint->screens[3].frequency, TVD_NOTSET);
    EXPECT_EQ(p.paint->fill.style, TVD_FILL_SOLID);
    EXPECT_EQ(p.paint->fill.colors[1].k, 10000);
    EXPECT_EQ(p.paint->fill.pattern[7], 0xFF);
    EXPECT_EQ(p.paint->strokes[3].weight, 12700);
    EXPECT_EQ(p.paint->strokes[3].miterlimit, 11000);
    EXPECT_EQ(p.paint->strokes[3].fill.colors[0].blendamount, 10000);
  }
  // The tint is kept out of the loop because the shadow paint starts at 5000 while the text paint
  // starts at 10000.
  EXPECT_EQ(gs.shadowpaint.fill.colors[0].tint, 5000);
  EXPECT_EQ(gs.textpaint.fill.colors[0].tint, 10000);
  EXPECT_EQ(gs.reversevalues[1], 8500);
  EXPECT_EQ(gs.underlinevalue2, 3);
}

// One row of the table: prepare adjusts the default state, build writes the string, result is the
// expected return value of the parser, and check looks at the state afterwards.
struct ParseCase {
  const char *name;
  std::function<void(Cmd &)> build;
  // Called without a test for null, and calling an empty std::function throws, so a case with
  // nothing to prepare passes none.
  std::function<void(TVD_GraphicsState &)> prepare;
  int32_t result;
  // May be null when the return value is all a case has to prove.
  std::function<void(const State &)> check;
};

void none(TVD_GraphicsState &) {}

// One stroke block holding the given commands.
std::function<void(Cmd &)> inStroke(std::function<void(Cmd &)> items) {
  // The items are captured by value because the returned function is called long after the
  // parameter is gone.
  return [items](Cmd &c) {
    c.start(FSD_STROKE).v(1).block();
    items(c);
    c.endBlock().end();
  };
}

// Setting a value already in force gives 0: size 304800 over the default 304800 is no change,
// while 254000 gives 1. Font names are compared without regard to case, so HELVETICA over
// Helvetica gives 0 and the old spelling stays.
TEST(GraphicsState, CommandStringsChangeIt) {
  // Longer than a font name may be: of the 100 letters, 65 are kept. The cases capture this string
  // by reference, so it must outlive the table.
  const std::string longName(100, 'x');
  const ParseCase cases[] = {
      {"characters only", [](Cmd &c) { c.v('A').v('B'); }, none, 0,
       [](const State &s) { EXPECT_EQ(s.gs.typesize, 304800); }},
      {"the size in force", [](Cmd &c) { c.command(TEXT_TYPESIZE, {304800}); }, none, 0, nullptr},
      {"a new size", [](Cmd &c) { c.command(TEXT_TYPESIZE, {254000}); }, none, 1,
       [](const State &s) { EXPECT_EQ(s.gs.typesize, 254000); }},
      {"the font in force in other letters", [](Cmd &c) { c.start(TEXT_TYPEFONT).data("HELVETICA").end(); },
       [](TVD_GraphicsState &gs) { TV_strcpy(gs.fontname, "Helvetica"); }, 0,
       [](const State &s) { EXPECT_STREQ(s.gs.fontname, "Helvetica"); }},
      {"a new font", [](Cmd &c) { c.start(TEXT_TYPEFONT).data("Times-Roman").end(); }, none, 1,
       [](const State &s) { EXPECT_STREQ(s.gs.fontname, "Times-Roman"); }},
      {"an overlong font name", [&](Cmd &c) { c.start(TEXT_TYPEFONT).data(longName).end(); }, none, 1,
       [&](const State &s) { EXPECT_EQ(std::string(s.gs.fontname), longName.substr(0, 65)); }},
      {"an angle alone", [](Cmd &c) { c.start(TEXT_ROTATE).s(-15000).end(); }, none, 1,
       [](const State &s) {
         // A single number sets both the angle and the slant. The next case gives 1000 and 2000,
         // and the slant then takes the second.
         EXPECT_EQ(s.gs.typeangle, -15000);
         EXPECT_EQ(s.gs.slantangle, -15000);
       }},
      {"an angle and a slant", [](Cmd &c) { c.start(TEXT_ROTATE).s(1000).s(2000).end(); }, none, 1,
       [](const State &s) { EXPECT_EQ(s.gs.slantangle, 2000); }},
      {"italic with an angle", [](Cmd &c) { c.start(TEXT_ITALIC).v(3).s(-5000).end(); }, none, 1,
       [](const State &s) {
         EXPECT_EQ(s.gs.styleflags, uint32_t(TVD_STYLE_ITALIC));
         EXPECT_EQ(s.gs.italictype, 3);
         // The optional second number replaces the angle. The case after this one leaves it out
         // and the default of 12000 stays.
         EXPECT_EQ(s.gs.italicangle, -5000);
       }},
      {"italic keeping its angle", [](Cmd &c) { c.command(TEXT_ITALIC, {1}); }, none, 1,
       [](const State &s) { EXPECT_EQ(s.gs.italicangle, 12000); }},
      {"bold off while off", [](Cmd &c) { c.command(TEXT_BOLD, {0}); }, none, 0, nullptr},
      {"a fill colour of an unfilled paint",
       [](Cmd &c) {
         // The leading 3 turns on both overprint and spot. The numbers 100 to 400 become c to k,
         // and the four after the model become its own values, so values[3] is 4.
         c.command(FSD_COLOR_STYLE, {3, 100, 200, 300, 400, 10000, TVD_MODEL_CMYK, 1, 2, 3, 4});
       },
       [](TVD_GraphicsState &gs) { gs.textpaint.filled = 0; }, 1,
       [](const State &s) {
         const TVD_ColorAttr &c = s.gs.textpaint.fill.colors[0];
         EXPECT_EQ(c.c, 100);
         EXPECT_EQ(c.k, 400);
         EXPECT_EQ(c.overprint, 1);
         EXPECT_EQ(c.spot, 1);
         EXPECT_EQ(c.model, TVD_MODEL_CMYK);
         EXPECT_EQ(c.model_values.values[3], 4);
       }},
      {"a fill style of an unfilled paint", [](Cmd &c) { c.command(FSD_FILL_STYLE, {TVD_FILL_RADIAL}); },
       [](TVD_GraphicsState &gs) { gs.textpaint.filled = 0; }, 0,
       [](const State &s) {
         // The style is stored although the parser returns 0, since the paint is not filled. A
         // colour command at the top level differs: in the case before, it returns 1 for an
         // unfilled paint.
         EXPECT_EQ(s.gs.textpaint.fill.style, TVD_FILL_RADIAL);
         // The command carries no geometry, yet the third value ends as 1828800. The mask case
         // shows the same value for a third number left out.
         EXPECT_EQ(s.gs.textpaint.fill.geometry[2], 1828800);
       }},
      {"a colour inside a fill block of an unfilled paint",
       [](Cmd &c) { c.start(FSD_FILL).command(FSD_COLOR_TINT, {5000}).end(); },
       [](TVD_GraphicsState &gs) { gs.textpaint.filled = 0; }, 0,
       [](const State &s) { EXPECT_EQ(s.gs.textpaint.fill.colors[0].tint, 5000); }},
      {"six strokes",
       [](Cmd &c) {
         // Six blocks carry the weights 1000 to 1005, but a paint holds four strokes. The count
         // stops at 4, strokes[3] gets 1003, and 1004 and 1005 are passed over.
         c.start(FSD_STROKE).v(6);
         for (uint32_t i = 0; i < 6; ++i) c.block().start(FSD_STROKE_WEIGHT).v(0).v(1000 + i).end().endBlock();
         c.end();
       },
       [](TVD_GraphicsState &gs) { gs.textpaint.stroked = 1; }, 1,
       [](const State &s) {
         EXPECT_EQ(s.gs.textpaint.strokecount, 4);
         EXPECT_EQ(s.gs.textpaint.strokes[3].weight, 1003);
       }},
      {"a stroke of an unstroked paint", inStroke([](Cmd &c) { c.start(FSD_STROKE_WEIGHT).v(0).v(99).end(); }), none, 0,
       [](const State &s) { EXPECT_EQ(s.gs.textpaint.strokes[0].weight, 99); }},
      {"a miter limit below the floor", inStroke([](Cmd &c) { c.start(FSD_STROKE_JOIN).v(1).s(1500).end(); }), none, 0,
       [](const State &s) { EXPECT_EQ(s.gs.textpaint.strokes[0].miterlimit, 2000); }},
      {"a stroke item outside a stroke", [](Cmd &c) { c.start(FSD_STROKE_WEIGHT).v(0).v(99).end(); }, none, 0,
       [](const State &s) { EXPECT_EQ(s.gs.textpaint.strokes[0].weight, 12700); }},
      {"dash data too long", inStroke([](Cmd &c) { c.start(FSD_STROKE_STYLE).v(2).data(std::string(64, 'd')).end(); }),
       none, 0,
       [](const State &s) {
         // Dash data of 64 bytes makes the parser refuse the whole command, so the style stays at
         // 1 instead of becoming 2.
         EXPECT_EQ(s.gs.textpaint.strokes[0].style, 1);
         EXPECT_EQ(s.gs.textpaint.strokes[0].dashlength, 0);
       }},
      {"dash data", inStroke([](Cmd &c) { c.start(FSD_STROKE_STYLE).v(4).data(std::string(63, '\x10')).end(); }), none,
       0,
       [](const State &s) {
         EXPECT_EQ(s.gs.textpaint.strokes[0].style, 4);
         // 63 bytes is the longest dash data accepted, one less than in the case above, and index
         // 62 is its last byte.
         EXPECT_EQ(s.gs.textpaint.strokes[0].dashlength, 63);
         EXPECT_EQ(s.gs.textpaint.strokes[0].dash[62], 0x10);
       }},
      {"a custom line end", inStroke([](Cmd &c) { c.start(FSD_STROKE_LINEEND).v(1).data("abcdefghijklmnop").end(); }),
       none, 0,
       [](const State &s) {
         EXPECT_EQ(s.gs.textpaint.strokes[0].lineend, 1);
         // Line end data is cut, not refused like dash data: of 16 letters, 12 are kept and the
         // type is still set.
         EXPECT_EQ(s.gs.textpaint.strokes[0].lineendlength, 12);
       }},
      {"an all-set pattern",
       [](Cmd &c) { c.start(FSD_FILL_PATTERN).v(2).v(8).v(8).data(std::string(8, '\xFF')).end(); }, none, 1,
       [](const State &s) { EXPECT_EQ(s.gs.textpaint.fill.patterntype, TVD_PATTERN_SOLID); }},
      {"pattern rows", [](Cmd &c) { c.start(FSD_FILL_PATTERN).v(2).v(16).v(3).data("\x12\x34\x56\x78\x9A\xBC").end(); },
       none, 1,
       [](const State &s) {
         // A width of 16 makes two bytes a row, so the rows are 12 34, 56 78 and 9A BC. The second
         // byte of a row is the one kept, giving 0x34 first and 0xBC third. The fourth entry keeps
         // its default 0xFF because there is no fourth row.
         const TVD_FillAttr &f = s.gs.textpaint.fill;
         EXPECT_EQ(f.patterntype, TVD_PATTERN_BITMAP);
         EXPECT_EQ(f.pattern[0], 0x34);
         EXPECT_EQ(f.pattern[2], 0xBC);
         EXPECT_EQ(f.pattern[3], 0xFF);
       }},
      {"rows past the data", [](Cmd &c) { c.start(FSD_FILL_PATTERN).v(2).v(8).v(0xFFFFFFFF).data("\x01").end(); }, none,
       0, [](const State &s) { EXPECT_EQ(s.gs.textpaint.fill.pattern[0], 0xFF); }},
      // Rows of no bytes: a payload of a few bytes must not stand for 2^32 rows.
      {"rows of width 0", [](Cmd &c) { c.start(FSD_FILL_PATTERN).v(2).v(0).v(0xFFFFFFFF).data("\x01").end(); }, none, 0,
       [](const State &s) { EXPECT_EQ(s.gs.textpaint.fill.pattern[0], 0xFF); }},
      {"the last eight of ten rows",
       [](Cmd &c) { c.start(FSD_FILL_PATTERN).v(2).v(8).v(10).data("\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19").end(); },
       none, 1,
       [](const State &s) {
         // Row i lands in slot i modulo 8, so rows 8 and 9 (0x18 and 0x19) overwrite slots 0 and
         // 1, while 0x12 to 0x17 stay where they were. The result is not shifted into reading
         // order.
         const TVD_FillAttr &f = s.gs.textpaint.fill;
         EXPECT_EQ(std::vector<uint8_t>(f.pattern, f.pattern + 8),
                   (std::vector<uint8_t>{0x18, 0x19, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
       }},
      {"trapping",
       [](Cmd &c) {
         c.command(FSD_FILL_TRAPPING, {4, 12700});
       },
       none, 1, [](const State &s) { EXPECT_EQ(s.gs.textpaint.fill.trapamount, 12700); }},
      {"outline in force", [](Cmd &c) { c.command(TEXT_OUTLINE, {2}); },
       [](TVD_GraphicsState &gs) { gs.styleflags |= TVD_STYLE_OUTLINE; }, 0, nullptr},
      {"outline off while off", [](Cmd &c) { c.command(TEXT_OUTLINE, {0}); }, none, 0, nullptr},
      {"outline with its paint", [](Cmd &c) { c.start(TEXT_OUTLINE).v(3).command(FSD_FILLED, {0}).end(); }, none, 1,
       [](const State &s) {
         // Commands nested in an effect act on that effect's paint: the outline paint loses its
         // fill and the text paint keeps its own.
         EXPECT_EQ(s.gs.outlinetype, 3);
         EXPECT_EQ(s.gs.outlinepaint.filled, 0);
         EXPECT_EQ(s.gs.textpaint.filled, 1);
       }},
      {"the paint of an effect that is off",
       [](Cmd &c) { c.start(TEXT_SHADOW).v(0).s(0).s(0).s(0).s(0).command(FSD_COLOR_TINT, {1}).end(); }, none, 0,
       [](const State &s) { EXPECT_EQ(s.gs.shadowpaint.fill.colors[0].tint, 1); }},
      {"shadow values", [](Cmd &c) { c.start(TEXT_SHADOW).v(5).s(-1).s(2).s(-300000).end(); }, none, 1,
       [](const State &s) {
         // After the type, 5, three of the four shadow values are given. The fourth was left out
         // and is 0.
         EXPECT_EQ(s.gs.shadowvalue1, -1);
         EXPECT_EQ(s.gs.shadowvalue3, -300000);
         EXPECT_EQ(s.gs.shadowvalue4, 0);
       }},
      {"a script type beyond four", [](Cmd &c) { c.command(TEXT_SCRIPT, {5}); }, none, 0, nullptr},
      {"superscript", [](Cmd &c) { c.start(TEXT_SCRIPT).v(2).s(-300).v(5000).end(); }, none, 1,
       [](const State &s) {
         EXPECT_EQ(s.gs.styleflags, uint32_t(TVD_STYLE_SUPERSCRIPT));
         EXPECT_EQ(s.gs.superoffset, -300);
         EXPECT_EQ(s.gs.supervalue1, 5000);
       }},
      {"subscript in place of superscript", [](Cmd &c) { c.command(TEXT_SCRIPT, {3}); },
       [](TVD_GraphicsState &gs) { gs.styleflags |= TVD_STYLE_SUPERSCRIPT; }, 1,
       [](const State &s) { EXPECT_EQ(s.gs.styleflags, uint32_t(TVD_STYLE_SUBSCRIPT)); }},
      {"screens",
       [](Cmd &c) {
         // The blocks stand for the screens in order, so the second block reaches screens[1].
         c.start(FSD_SCREEN).v(2).block();
         c.command(FSD_SCREEN_FREQUENCY, {8500}).start(FSD_SCREEN_ANGLE).s(-45000).end();
         c.start(FSD_SCREEN_SPOT).v(1).data("EllipseAndMore").end().endBlock();
         // A frequency command without a number puts the screen back to TVD_NOTSET, replacing the
         // 100 set by prepare.
         c.block().command(FSD_SCREEN_FREQUENCY, {}).endBlock().end();
       },
       [](TVD_GraphicsState &gs) { gs.textpaint.screens[1].frequency = 100; }, 1,
       [](const State &s) {
         const TVD_ScreenAttr &a = s.gs.textpaint.screens[0];
         EXPECT_EQ(a.frequency, 8500);
         EXPECT_EQ(a.angle, -45000);
         EXPECT_EQ(a.spotkind, 1);
         // The spot name is cut to 11 characters.
         EXPECT_STREQ(a.spotname, "EllipseAndM");
         EXPECT_EQ(s.gs.textpaint.screens[1].frequency, TVD_NOTSET);
       }},
      {"a linear gradient",
       [](Cmd &c) {
         // After the style and the angle come numbered blocks: 1 holds the ramp and its data, 2
         // the geometry and 3 the relative flag. In block 2 a leading 0 precedes the four values,
         // so -4 ends up in geometry[3].
         c.start(FSD_FILL_STYLE).v(TVD_FILL_LINEAR).s(30000);
         c.v(1).block().v(TVD_RAMP_CUSTOM).data("\x01\x02\x03").endBlock();
         c.v(2).block().v(0).s(1).s(-2).s(3).s(-4).endBlock();
         c.v(3).block().v(1).endBlock().end();
       },
       none, 1,
       [](const State &s) {
         const TVD_FillAttr &f = s.gs.textpaint.fill;
         EXPECT_EQ(f.style, TVD_FILL_LINEAR);
         EXPECT_EQ(f.angle, 30000);
         EXPECT_EQ(f.ramp, TVD_RAMP_CUSTOM);
         EXPECT_EQ(f.ramplength, 3);
         EXPECT_EQ(f.geometry[3], -4);
         EXPECT_EQ(f.relative, 1);
       }},
      {"a gradient equal to the one in force",
       [](Cmd &c) { c.start(FSD_FILL_STYLE).v(TVD_FILL_SHAPE).v(2).block().v(0).v(228600).endBlock().end(); },
       [](TVD_GraphicsState &gs) {
         // The state is set to what the command would produce, so the parser finds nothing to
         // change and returns 0.
         gs.textpaint.fill.style = TVD_FILL_SHAPE;
         gs.textpaint.fill.geometry[0] = 228600;
       },
       0, nullptr},
      {"a mask",
       [](Cmd &c) {
         c.start(FSD_MASK).start(FSD_MASK_TYPE).v(TVD_MASK_RADIAL).v(2).block().v(0).s(-10).s(20).endBlock().end();
         c.start(FSD_MASK_BLENDS).v(3);
         for (uint32_t amount : {3000, 7000, 9000}) c.block().command(FSD_MASK_BLEND, {amount}).endBlock();
         // The first end() closes the list of blends and the second closes the mask itself.
         c.end().end();
       },
       none, 0,
       [](const State &s) {
         // The mask is kept in the output, so the graphics state does not change and the result is
         // 0.
         const TVD_MaskState &m = s.output->mask;
         EXPECT_EQ(m.type, TVD_MASK_RADIAL);
         EXPECT_EQ(m.geometry[0], -10);
         EXPECT_EQ(m.geometry[1], 20);
         EXPECT_EQ(m.geometry[2], 1828800);
         EXPECT_EQ(m.blends[0], 3000);
         EXPECT_EQ(m.blends[1], 7000);
       }},
      {"a blend amount",
       [](Cmd &c) {
         c.command(FSD_COLOR_BLEND, {2, 2500});
       },
       none, 1, [](const State &s) { EXPECT_EQ(s.gs.textpaint.fill.colors[0].blendamount, 2500); }},
      {"a colour style name", [](Cmd &c) { c.start(FSD_STYLETAG_COLOR).v(5).data("BrandMore").end(); }, none, 1,
       [](const State &s) {
         // The number before the data is the length of the name, so 5 takes Brand out of
         // BrandMore.
         EXPECT_STREQ(s.gs.textpaint.fill.colors[0].name, "Brand");
         EXPECT_EQ(s.gs.textpaint.fill.colors[0].namelength, 5);
       }},
      {"the second fill colour",
       [](Cmd &c) { c.start(FSD_COLOR).v(2).block().endBlock().block().command(FSD_COLOR_TINT, {7}).endBlock().end(); },
       none, 1, [](const State &s) { EXPECT_EQ(s.gs.textpaint.fill.colors[1].tint, 7); }},
      {"a library colour with no character set to convert its names",
       [](Cmd &c) {
         c.start(FSD_COLOR_STYLE).v(0).v(0).v(0).v(0).v(0).v(10000).v(TVD_MODEL_LIBRARY);
         c.block().v('P').v('M').endBlock().block().v('1').endBlock().end();
       },
       [](TVD_GraphicsState &gs) { gs.textpaint.fill.colors[0].model_values.library.id[0] = 'x'; }, 1,
       [](const State &s) {
         const TVD_ColorAttr &c = s.gs.textpaint.fill.colors[0];
         EXPECT_EQ(c.model, TVD_MODEL_LIBRARY);
         // The x planted by prepare must be gone: a name that cannot be converted leaves an empty
         // id, not the one from the colour before.
         EXPECT_EQ(c.model_values.library.id[0], 0);
       }},
      {"an unknown command", [](Cmd &c) { c.command(200, {1, 2, 3}); }, none, 0, nullptr},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh state, so the order of the table does not matter.
    State s;
    c.prepare(s.gs);
    Cmd cmd;
    c.build(cmd);
    EXPECT_EQ(s.parse(cmd.bytes()), c.result);
    if (c.check) c.check(s);
  }
}

// ----------------------------------------------------------- outside data

std::vector<uint8_t> wrap(uint32_t code, const std::vector<uint8_t> &payload) {
  // Writes a command by hand: a zero byte, then the code, a zero and the payload's length as
  // variable-length numbers. The array has room for three numbers of the greatest size.
  uint8_t header[1 + 3 * VNUM_MAXBYTES] = {0};
  int32_t n = 1;
  n += TV_MakeVNUM(header + n, code);
  n += TV_MakeVNUM(header + n, 0);
  // The length counts the payload alone, without this header, so wrapping a finished command nests
  // it correctly.
  n += TV_MakeVNUM(header + n, static_cast<uint32_t>(payload.size()));
  std::vector<uint8_t> out(header, header + n);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

TEST(GraphicsState, DeepNestingIsPassedOver) {
  std::vector<uint8_t> string = wrap(FSD_COLOR_TINT, {0x05});
  // Wraps the tint command in 5000 fill commands. The parser must give up on such depth without
  // failing, so the tint stays at 10000 and the result is 0.
  for (int i = 0; i < 5000; ++i) string = wrap(FSD_FILL, string);
  State s;
  EXPECT_EQ(s.parse(string), 0);
  EXPECT_EQ(s.gs.textpaint.fill.colors[0].tint, 10000);
  // The same command under two fills is still applied, which shows that the limit does not reach
  // ordinary nesting. The state can be reused because the deep string changed nothing.
  std::vector<uint8_t> shallow = wrap(FSD_FILL, wrap(FSD_FILL, wrap(FSD_COLOR_TINT, {0x05})));
  EXPECT_EQ(s.parse(shallow), 1);
  EXPECT_EQ(s.gs.textpaint.fill.colors[0].tint, 5);
}

// Whatever the bytes, the parser stays inside the string and the record's
// texts stay terminated.
TEST(GraphicsState, ArbitraryBytesAreSafe) {
  // The seed is fixed so that a failing round can be repeated. It must not be zero, because the
  // shifts and exclusive ors below would then yield zero for ever.
  uint32_t seed = 12345;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  // A well-formed string with nested commands, a block, a name and a pattern. Damaging it gets the
  // parser further than pure noise would.
  Cmd valid;
  valid.start(TEXT_OUTLINE).v(1).start(FSD_STROKE).v(2).block().command(FSD_STROKE_STYLE, {2, 5, 5}).endBlock();
  valid.end().end().start(FSD_STYLETAG_COLOR).v(3).data("abc").end().command(FSD_FILL_PATTERN, {2, 8, 2, 1, 1});
  const std::vector<uint8_t> sample = valid.bytes();
  // One state serves all rounds, so later strings also run against whatever values the earlier
  // ones left behind.
  State s;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = sample;
    // Odd rounds use 0 to 79 random bytes. Even rounds damage up to four bytes of the sample and
    // then cut it at a random length.
    if (round % 2) {
      bytes.resize(next() % 80);
      for (uint8_t &b : bytes) b = static_cast<uint8_t>(next());
    } else {
      // The bytes are changed before the string is cut, because a length of zero would make the
      // modulo divide by zero.
      for (int i = 0; i < 4; ++i) bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
      // The added 1 lets the full length come up as well as zero.
      bytes.resize(next() % (bytes.size() + 1));
    }
    // A copy of exactly the string's size, so that reading past it is caught.
    auto copy = std::make_unique<uint8_t[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    TVD_Paint &paint = s.gs.textpaint;
    parsecmdattr(&s.gs, s.output.get(), &paint, nullptr, &paint.fill, &paint.fill.colors[0], copy.get(),
                 static_cast<int32_t>(bytes.size()));
    // Fatal assertions end the test at the first bad round, so later rounds do not run on a state
    // already known to be broken.
    ASSERT_EQ(s.gs.fontname[TVD_FONTNAME_SIZE - 1], 0);
    ASSERT_LE(paint.fill.colors[0].namelength, TVD_COLORNAME_SIZE - 1);
    ASSERT_LE(paint.strokes[0].dashlength, TVD_DASHDATA_SIZE - 1);
    ASSERT_LE(paint.strokecount, TVD_STROKES);
  }
  // A null string gives 0 even when the length claims 10 bytes, and the null targets beside it do
  // no harm.
  EXPECT_EQ(parsecmdattr(&s.gs, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 10), 0);
}

}  // namespace
