/*
 * Tests the editing of one input line, from the search for word starts up to whole edits on a
 * simulated screen. One table of cases runs twice, on the editor state alone and through EditLine
 * with scripted keys, and both runs must agree on the result, the refused keys and the last view
 * of the field. A keyboard wrapper records the screen just before each key is handed over, because
 * EditLine returns only when the edit has ended. Text positions and screen columns count from 1.
 */
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/scenario.h"
#include "tests/ui/ui_test_util.h"
#include "ui/video.h"

namespace tv::ui {
namespace {

using testing::SimToolkit;

// The size of the position is the place in the text, counted from 1, and its sign the direction,
// so -9 in "hello world" starts on the r and lands on the w at 7. Forwards without a later word
// the answer is the last character, or one past the end when only breaks follow, as 5 for "ab  ".
TEST(WordJump, ForwardsAndBackwards) {
  struct Case {
    const char* text;
    int position;  // negative: backwards
    int expected;
  };
  const Case cases[] = {
      {"hello world", 1, 7},    // h -> w
      {"hello world", 3, 7},
      {"hello world", -7, 1},   // w -> h
      {"hello world", -9, 7},   // r -> w
      {"hello world", -11, 7},
      {"hello world", 7, 11},   // no break after: the last character
      {"hello world", 0, 0},
      {"hello, world", 1, 8},   // over ", "
      {"a  b", 1, 4},
      {"ab  ", 1, 5},           // only breaks follow: past the end
      {"ab.cd", 1, 4},
      {"ab.cd", -4, 1},
      {"ab.cd", -5, 4},
      {"(x) [y]", 1, 2},        // on a break: the character after it
      {"(x) [y]", 2, 6},
      {"  ab", -3, 1},          // only breaks before the word
      {"  ab", -4, 3},
      {"   ", -3, 1},            // all breaks
      {"ab cd", -3, 1},          // on the blank after a word: that word's start
      {"hello ", -6, 1},
      {"ab, cd", -4, 1},
      {"ab cd", -4, 1},          // on a word's start: the previous word's
      {"", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordJump(c.position, c.text), c.expected) << '"' << c.text << "\" " << c.position;
  }
}

// A keyboard that notes the field and the text cursor each time a key is
// taken, so a case can look at the screen between keys.
class WatchingKeyboard : public Keyboard {
 public:
  WatchingKeyboard(Keyboard& keyboard, Screen& screen) : keyboard_(keyboard), screen_(screen) {}
  bool KeyWaiting() override { return keyboard_.KeyWaiting(); }
  int ReadKey() override {
    // The view is taken before the key is read, so entry n, counted from 0, shows the effect of
    // the first n keys, and the last entry does not show the effect of the final key.
    views.push_back({test::RowText(screen_, 5, 1, 30), screen_.cursor_row, screen_.cursor_column,
                     screen_.cursor_first_line});
    return keyboard_.ReadKey();
  }
  void DiscardTypeAhead() override { keyboard_.DiscardTypeAhead(); }

  struct View {
    std::string row;  // row 5, columns 1-30
    int cursor_row, cursor_column, cursor_first_line;
  };
  std::vector<View> views;

 private:
  Keyboard& keyboard_;
  Screen& screen_;
};

// A toolkit on the simulated machine whose keys go through a WatchingKeyboard.
struct Watched {
  explicit Watched(SimToolkit& t)
      : sim(t.sim.machine()),
        keyboard(sim.keyboard, sim.screen),
        m(testing::With(sim, keyboard)),
        tk(m, t.tk.mouse_present) {}
  // Members are built in the order they are declared here: keyboard needs sim, m needs both and tk
  // needs m. Moving a declaration would hand an unbuilt member to the next.
  Machine& sim;
  WatchingKeyboard keyboard;
  Machine m;
  Toolkit tk;
};

// One edit from start to end. The row and cursor column expected are those before the last key,
// since after it the text cursor is back where it stood before the edit. Cases are filled in by
// position, so moving a field shifts the values of every case.
struct EditCase {
  const char* name;
  std::string text;
  // A place in the text counted from 1, or kCursorAfterEnd. Another value past the text starts on
  // the first character: 4 with "abc" puts a typed x over the a.
  int cursor;
  // The smaller of the two sets the cells on screen: 14 and 20 give 14 cells. A text longer than
  // the width, up to the maximum, scrolls within it.
  int maximum, width;
  // An empty list sets no limit. A letter also passes if its upper case is listed, and keeps its
  // own case: with "ABC", typing abcd gives abc and one refusal.
  std::string allowed;
  // An exit key ends the edit with the text, a return key ends it with the key itself. Both
  // strings can hold extended keys, a zero byte and a scan code, so a typed P must not match the
  // second byte of the down key.
  std::string exit_keys, return_keys;
  // Masking shows stars and also makes typing insert from the start: x at place 3 of "abab" gives
  // "abxab", where an unmasked field gives "abxb".
  bool masked;
  std::vector<std::string> keys;  // scenario actions, one a second
  std::string expected;
  // One for each refused key, as when abcdef is typed with a maximum of 4: e and f are refused.
  int beeps;
  // The field (row 5, columns 1-30, prompt "> " at column 1) and the text
  // cursor column when the last key was taken; "" to skip.
  std::string last_row;
  // The first cell is column 3, after the two characters of the prompt. After a text that fills
  // the field the cursor stays on the last cell: "defgh" in five cells gives 3 + 4 = 7, while
  // "abc" in five gives 6. Ignored when last_row is empty.
  int last_cursor_column;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

const std::string kEnter = "\r";
// The length is given because the string starts with a zero byte, where the constructor without
// one would stop and leave it empty.
const std::string kDown = std::string("\0P", 2);

std::string Field(const std::string& shown) {
  std::string row = "> " + shown;
  // Padded to the 30 columns a view records, so stray characters after the field fail the
  // comparison too.
  row.resize(30, ' ');
  return row;
}

LineField FieldOf(const EditCase& c) {
  LineField field;
  field.row = 5;
  field.column = 1;
  field.prompt = "> ";
  field.prompt_colour = 0x0E;
  field.maximum = c.maximum;
  field.width = c.width;
  field.field_colour = 0x70;
  field.fill = '.';
  field.exit_keys = c.exit_keys;
  field.return_keys = c.return_keys;
  field.allowed = c.allowed;
  field.masked = c.masked;
  return field;
}

// The key codes of a case's scenario action ("key NAME" or "type \"...\"");
// none for a click.
std::vector<int> KeyCodesOfAction(const std::string& action) {
  if (action.rfind("key ", 0) == 0) return {sim::KeyCodeOfName(action.substr(4))};
  std::vector<int> codes;
  if (action.rfind("type \"", 0) == 0) {
    // Starts behind the six characters of the word type, a blank and a quote, and stops before the
    // closing quote: for type "xy", nine characters long, it takes indexes 6 and 7, the x and the
    // y.
    for (std::size_t i = 6; i + 1 < action.size(); ++i) {
      codes.push_back(static_cast<unsigned char>(action[i]));
    }
  }
  return codes;
}

class EditLineTest : public ::testing::TestWithParam<EditCase> {};

// The same keys on the editor state alone, without a screen: the text, the
// refused keys and the field as it would be drawn.
TEST_P(EditLineTest, EditorState) {
  const EditCase& c = GetParam();
  LineEditor editor(c.text, c.cursor, FieldOf(c));
  std::string result;
  bool ended = false;
  int beeps = 0;
  std::string last_shown;
  int last_cursor_column = 0;
  for (const std::string& action : c.keys) {
    if (ended) break;
    if (action.rfind("click", 0) == 0) {  // the loop ends the edit on a click
      result = editor.text();
      ended = true;
      break;
    }
    for (int code : KeyCodesOfAction(action)) {
      // Noted before the key is applied, to match what WatchingKeyboard sees; after the loop these
      // hold the view that the last key met.
      last_shown = editor.Shown();
      // CursorCell counts cells from 0 and the field starts in column 3, so the sum is a screen
      // column.
      last_cursor_column = 3 + editor.CursorCell();
      const EditStep step = editor.Apply(code);
      if (step == EditStep::kRefused) ++beeps;
      if (step == EditStep::kKeyReturned) result = KeyText(code);
      if (step == EditStep::kDone) result = editor.text();
      if (step == EditStep::kKeyReturned || step == EditStep::kDone) {
        ended = true;
        break;
      }
    }
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(beeps, c.beeps);
  if (!c.last_row.empty()) {
    EXPECT_EQ(Field(last_shown), Field(c.last_row));
    EXPECT_EQ(last_cursor_column, c.last_cursor_column);
  }
}

TEST_P(EditLineTest, KeySequences) {
  const EditCase& c = GetParam();
  std::string events;
  for (const std::string& key : c.keys) events += "at +1 " + key + "\n";
  SimToolkit t(events);
  Watched w(t);
  Machine& sim = w.sim;
  WatchingKeyboard& keyboard = w.keyboard;
  // A place away from the field in row 5, so the checks at the end can tell a restored text cursor
  // from one left in the field.
  sim.screen.cursor_row = 20;
  sim.screen.cursor_column = 7;
  const int shape = sim.screen.cursor_first_line;

  const std::string result = EditLine(w.tk, c.text, c.cursor, FieldOf(c));
  EXPECT_EQ(result, c.expected);

  int beeps = 0;
  // ErrorBeep plays a 380 tone and then a 540 one, so counting the lower gives one for each beep.
  // Adding one to the place found keeps the search from hitting the same entry again.
  for (std::size_t at = 0; (at = t.sim.transcript().find("TONE 380", at)) != std::string::npos; ++at) {
    ++beeps;
  }
  EXPECT_EQ(beeps, c.beeps);
  if (!c.last_row.empty()) {
    ASSERT_FALSE(keyboard.views.empty());
    EXPECT_EQ(keyboard.views.back().row, Field(c.last_row));
    EXPECT_EQ(keyboard.views.back().cursor_row, 5);
    EXPECT_EQ(keyboard.views.back().cursor_column, c.last_cursor_column);
  }
  EXPECT_EQ(sim.screen.cursor_row, 20) << "the text cursor goes back";
  EXPECT_EQ(sim.screen.cursor_column, 7);
  EXPECT_TRUE(sim.screen.cursor_visible);
  EXPECT_EQ(sim.screen.cursor_first_line, shape);
  EXPECT_EQ(sim.screen.Get(5, 1).attr, 0x0E);
  EXPECT_EQ(sim.screen.Get(5, 3).attr, 0x70);
}

// Field at column 3 (after "> "); a case's cursor column counts from 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLineTest,
    ::testing::Values(
        EditCase{"AllowedCharacters", "", 0, 20, 10, " -0123456789", kEnter, "", false,
                 {"type \"5a- 7x\"", "key ENTER"}, "5- 7", 2, "5- 7......", 7},
        EditCase{"AllowedInUpperCase", "", 0, 20, 10, "ABC", kEnter, "", false,
                 {"type \"abcd\"", "key ENTER"}, "abc", 1, "abc.......", 6},
        EditCase{"WidthCappedByMaximum", "", 0, 14, 20, "", kEnter, "", false,
                 {"type \"abc\"", "key ENTER"}, "abc", 0, "abc...........", 6},
        EditCase{"MaximumLength", "", 0, 4, 10, "", kEnter, "", false,
                 {"type \"abcdef\"", "key ENTER"}, "abcd", 2, "abcd", 6},
        EditCase{"EscEmptiesAndGoesOn", "hello", 1, 20, 10, "", kEnter, "", false,
                 {"key ESC", "type \"xy\"", "key ENTER"}, "xy", 0, "xy........", 5},
        EditCase{"ReturnKeyGivesTheKey", "abc", 1, 20, 10, "", kEnter, kDown, false,
                 {"key RIGHT", "key DOWN"}, kDown, 0, "abc.......", 4},
        EditCase{"ReturnKeyScanCodeIsNoCharacter", "", 0, 20, 10, "", kEnter, kDown, false,
                 {"type \"PQ\"", "key ENTER"}, "PQ", 0, "", 0},
        EditCase{"ExitKeysMayBeExtended", "abc", 1, 20, 10, "", kEnter + kDown, "", false,
                 {"key DOWN"}, "abc", 0, "", 0},
        EditCase{"TypingPastTheWidthScrolls", "", 0, 20, 5, "", kEnter, "", false,
                 {"type \"abcdefgh\"", "key ENTER"}, "abcdefgh", 0, "defgh", 7},
        EditCase{"HomeShowsTheStart", "", 0, 20, 5, "", kEnter, "", false,
                 {"type \"abcdefgh\"", "key HOME", "key ENTER"}, "abcdefgh", 0, "abcde", 3},
        EditCase{"EndOnALongText", "abcdefgh", 2, 20, 5, "", kEnter, "", false,
                 {"key END", "key ENTER"}, "abcdefgh", 0, "defgh", 7},
        EditCase{"EndOnAShortText", "abc", 1, 20, 5, "", kEnter, "", false,
                 {"key END", "key ENTER"}, "abc", 0, "abc..", 6},
        EditCase{"LeftScrollsBack", "abcdefgh", 0, 20, 5, "", kEnter, "", false,
                 {"key END", "key LEFT", "key LEFT", "key LEFT", "key LEFT", "key LEFT",
                  "key LEFT", "key ENTER"},
                 "abcdefgh", 0, "cdefg", 3},
        EditCase{"InsertAtTheCursor", "abab", 3, 20, 10, "", kEnter, "", false,
                 {"key INS", "type \"x\"", "key ENTER"}, "abxab", 0, "abxab.....", 6},
        EditCase{"OverwriteAtTheCursor", "abab", 3, 20, 10, "", kEnter, "", false,
                 {"type \"x\"", "key ENTER"}, "abxb", 0, "abxb......", 6},
        EditCase{"OverwriteRunsPastTheEnd", "ab", 2, 20, 10, "", kEnter, "", false,
                 {"type \"xyz\"", "key ENTER"}, "axyz", 0, "axyz......", 7},
        EditCase{"OverwriteStopsAtTheMaximum", "abc", 3, 3, 10, "", kEnter, "", false,
                 {"type \"xy\"", "key ENTER"}, "aby", 0, "aby", 5},
        EditCase{"InsertRefusedWhenFull", "abc", 1, 3, 10, "", kEnter, "", false,
                 {"key INS", "type \"x\"", "key ENTER"}, "abc", 1, "", 0},
        EditCase{"MaskedShowsStarsAndInserts", "abab", 3, 20, 10, "", kEnter, "", true,
                 {"type \"x\"", "key ENTER"}, "abxab", 0, "*****.....", 6},
        EditCase{"CtrlEndAfterTheEndDeletesNothing", "hello", 1, 20, 10, "", kEnter, "", false,
                 {"key END", "key CTRL-END", "key ENTER"}, "hello", 0, "hello.....", 8},
        EditCase{"CtrlEndCutsFromTheCursor", "hello", 3, 20, 10, "", kEnter, "", false,
                 {"key CTRL-END", "key ENTER"}, "he", 0, "he........", 5},
        EditCase{"CtrlEndOnTheFirstEmpties", "hello", 1, 20, 10, "", kEnter, "", false,
                 {"key CTRL-END", "key ENTER"}, "", 0, "..........", 3},
        EditCase{"CtrlHomeCutsBeforeTheCursor", "hello", 3, 20, 10, "", kEnter, "", false,
                 {"key CTRL-HOME", "key ENTER"}, "llo", 0, "llo.......", 3},
        EditCase{"CtrlHomeAfterTheEndEmpties", "hello", 3, 20, 10, "", kEnter, "", false,
                 {"key END", "key CTRL-HOME", "key ENTER"}, "", 0, "..........", 3},
        EditCase{"CtrlHomeAfterAScrolledEndShowsTheEmptyField", "abcdefgh", 1, 20, 5, "", kEnter,
                 "", false, {"key END", "key CTRL-HOME", "key ENTER"}, "", 0, ".....", 3},
        EditCase{"CtrlHomePastTheEndKeepsTheCursorOnTheFirstPlace", "ab", 2, 20, 10, "", kEnter,
                 "", false, {"type \"x\"", "key CTRL-HOME", "key LEFT", "type \"y\"", "key ENTER"},
                 "y", 1, "y.........", 4},
        EditCase{"StartAfterTheEnd", "abc", kCursorAfterEnd, 20, 10, "", kEnter, "", false,
                 {"key ENTER"}, "abc", 0, "abc.......", 6},
        EditCase{"StartAfterTheEndAppends", "abc", kCursorAfterEnd, 20, 10, "", kEnter, "", false,
                 {"type \"d\"", "key ENTER"}, "abcd", 0, "abcd......", 7},
        EditCase{"StartAfterTheEndOfAFullField", "abcdefghijkl", kCursorAfterEnd, 64, 12, "",
                 kEnter, "", false, {"key ENTER"}, "abcdefghijkl", 0, "abcdefghijkl", 14},
        EditCase{"StartAfterTheEndShowsTheEnd", "abcdefghijklmnop", kCursorAfterEnd, 64, 12, "",
                 kEnter, "", false, {"key ENTER"}, "abcdefghijklmnop", 0, "efghijklmnop", 14},
        EditCase{"OtherStartingCursorsTakeTheFirst", "abc", 4, 20, 10, "", kEnter, "", false,
                 {"type \"x\"", "key ENTER"}, "xbc", 0, "xbc.......", 4},
        EditCase{"NoAppendPastTheMaximum", "ab ", 1, 3, 10, "", kEnter, "", false,
                 {"key TAB", "type \"x\"", "key ENTER"}, "ab ", 1, "b .", 5},
        EditCase{"LeftAtTheStartAndRightAfterTheEndBeep", "ab", 1, 20, 10, "", kEnter, "", false,
                 {"key LEFT", "key END", "key RIGHT", "key ENTER"}, "ab", 2, "ab........", 5},
        EditCase{"RightPastTheLastGoesAfterTheEnd", "ab", 2, 20, 10, "", kEnter, "", false,
                 {"key RIGHT", "type \"c\"", "key ENTER"}, "abc", 0, "abc.......", 6},
        EditCase{"BackspaceAtTheEndAndInside", "hello", 3, 20, 10, "", kEnter, "", false,
                 {"key BKSP", "key END", "key BKSP", "key ENTER"}, "hll", 0, "hll.......", 6},
        EditCase{"BackspaceAtTheEndOfAScrolledText", "abcdefgh", 1, 20, 5, "", kEnter, "", false,
                 {"key END", "key BKSP", "key BKSP", "key BKSP", "key ENTER"}, "abcde", 0,
                 "abcde", 7},
        EditCase{"BackspaceOnTheFirstDoesNothing", "hello", 1, 20, 10, "", kEnter, "", false,
                 {"key BKSP", "key ENTER"}, "hello", 0, "hello.....", 3},
        EditCase{"BackspaceOnEmptyBeeps", "", 0, 20, 10, "", kEnter, "", false,
                 {"key BKSP", "key ENTER"}, "", 1, "..........", 3},
        EditCase{"DelAtTheCursorAndBeepAfterTheEnd", "hello", 2, 20, 10, "", kEnter, "", false,
                 {"key DEL", "key CTRL-G", "key END", "key DEL", "key ENTER"}, "hlo", 1,
                 "hlo.......", 6},
        EditCase{"TabJumpsToTheNextWord", "hello world", 1, 20, 15, "", kEnter, "", false,
                 {"key TAB", "type \"W\"", "key ENTER"}, "hello World", 0, "hello World....", 10},
        EditCase{"ShiftTabFromTheEnd", "hello world", 0, 20, 15, "", kEnter, "", false,
                 {"key END", "key SHIFT-TAB", "key SHIFT-TAB", "type \"J\"", "key ENTER"},
                 "Jello world", 0, "Jello world....", 4},
        EditCase{"CtrlArrowsJumpWords", "ab cd ef", 1, 20, 15, "", kEnter, "", false,
                 {"key CTRL-RIGHT", "key CTRL-RIGHT", "key CTRL-LEFT", "type \"X\"", "key ENTER"},
                 "ab Xd ef", 0, "ab Xd ef.......", 7},
        EditCase{"InsSwitchesTheCursorShape", "ab", 1, 20, 10, "", kEnter, "", false,
                 {"key INS", "key CTRL-V", "type \"x\"", "key ENTER"}, "xb", 0, "xb........", 4},
        EditCase{"OtherKeysBeep", "ab", 1, 20, 10, "", kEnter, "", false,
                 {"key F1", "key UP", "key ENTER"}, "ab", 2, "", 0},
        EditCase{"ClickEndsTheEdit", "", 0, 20, 10, "", kEnter, "", false,
                 {"type \"ab\"", "click 20 70"}, "ab", 0, "", 0}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// A field at (row, column) after the prompt, in colour 7 with blank fill.
LineField FieldAt(int row, int column, const std::string& prompt, int maximum, int width,
                  int fill = ' ', int field_colour = 7) {
  // Leaves the key lists, the allowed characters, the mask and the prompt colour at the defaults
  // of LineField, under which Enter ends the edit with the text.
  LineField field;
  field.row = row;
  field.column = column;
  field.prompt = prompt;
  field.maximum = maximum;
  field.width = width;
  field.fill = fill;
  field.field_colour = field_colour;
  return field;
}

TEST(EditLine, InsertModeShowsABlockCursor) {
  SimToolkit t("at +1 key INS\nat +2 key INS\nat +3 key ENTER\n");
  Watched w(t);
  WatchingKeyboard& keyboard = w.keyboard;
  EditLine(w.tk, "x", 1, FieldAt(5, 1, "> ", 10, 10));
  ASSERT_EQ(keyboard.views.size(), 3u);
  // A lower number means a taller cursor: 5 is for overwriting, 1 for inserting. The first view is
  // from before any Ins, and the second Ins switches back.
  EXPECT_EQ(keyboard.views[0].cursor_first_line, 5);
  EXPECT_EQ(keyboard.views[1].cursor_first_line, 1);
  EXPECT_EQ(keyboard.views[2].cursor_first_line, 5);
}

TEST(EditLine, DelInScreenColumnOneShowsTheWordBefore) {
  SimToolkit t("at +1 key LEFT\nat +2 key LEFT\nat +3 key LEFT\nat +4 key LEFT\nat +5 key DEL\n"
               "at +6 key DEL\nat +7 key ENTER\n");
  Watched w(t);
  WatchingKeyboard& keyboard = w.keyboard;
  // No prompt at column 1: the field's first cell is screen column 1.
  const std::string result =
      EditLine(w.tk, "one two three", 11, FieldAt(5, 1, "", 20, 5, '.'));
  EXPECT_EQ(result, "one twthree");
  ASSERT_EQ(keyboard.views.size(), 7u);
  // Five cells show places 7 to 11 of the text, the o of "two" up to the r of "three", with the
  // cursor on the r. Four times Left then moves only the cursor, to place 7 in column 1, without
  // scrolling.
  EXPECT_EQ(keyboard.views[0].row.substr(0, 5), "o thr");
  EXPECT_EQ(keyboard.views[0].cursor_column, 5);
  EXPECT_EQ(keyboard.views[4].row.substr(0, 5), "o thr");
  EXPECT_EQ(keyboard.views[4].cursor_column, 1) << "the cursor on the field's first cell";
  // Del there deletes the o and shows the field from the start of "tw"; the
  // second, in column 3, deletes the blank and keeps the view.
  EXPECT_EQ(keyboard.views[5].row.substr(0, 5), "tw th");
  EXPECT_EQ(keyboard.views[5].cursor_column, 3);
  EXPECT_EQ(keyboard.views[6].row.substr(0, 5), "twthr");
  EXPECT_EQ(keyboard.views[6].cursor_column, 3);
}

TEST(EditLine, PromptAtTheTextCursorAndAFieldPastTheEdge) {
  SimToolkit t("at +1 type \"abcdefg\"\nat +2 key ENTER\n");
  t.screen().cursor_row = 10;
  t.screen().cursor_column = 74;
  // Row 0: at the cursor. The prompt ends at column 79; the field runs on
  // into row 11.
  const std::string result =
      EditLine(t.tk, "", 0, FieldAt(0, 0, "Name: ", 8, 8, '_', 0x1F));
  EXPECT_EQ(result, "abcdefg");
  // The prompt takes columns 74 to 79, so only the a fits in row 10. The other seven of the eight
  // cells lie in row 11: six letters and one fill character, with column 8 already outside the
  // field.
  EXPECT_EQ(t.Text(10, 74, 80), "Name: a");
  EXPECT_EQ(t.Text(11, 1, 8), "bcdefg_ ");
  EXPECT_EQ(t.screen().Get(11, 7).attr, 0x1F);
  EXPECT_EQ(t.screen().cursor_row, 10);
  EXPECT_EQ(t.screen().cursor_column, 74);

  SimToolkit u("at +1 type \"xy\"\nat +2 key ENTER\n");
  // A prompt that passes column 80 runs on into the next row, and the field
  // after it.
  EditLine(u.tk, "", 0, FieldAt(3, 76, "Phone:", 5, 5, '.', 0x1F));
  EXPECT_EQ(u.Text(3, 76, 80), "Phone");
  // Five characters of the prompt fit in columns 76 to 80. The colon wraps to column 1, the five
  // field cells follow in columns 2 to 6, and column 7 stays blank.
  EXPECT_EQ(u.Text(4, 1, 7), ":xy... ");
}

}  // namespace
}  // namespace tv::ui
