/*
 * Contract tests for platform::NativeUi, run on whichever platform the ContractTest environment
 * provides, so the simulation and Windows must pass the same tables. The fixture builds a hidden
 * form with a page control, one page of controls and two navigation buttons. A Recorder sink logs
 * every callback. Tests change widgets through Ui(), fake user input through env(), and see events
 * only after PumpMessages delivers them. Table tests call Rebuild between rows so each row starts
 * from the same form; the quit test stays last because a quit is not undone.
 */
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "tests/contract/contract_env.h"
#include "tests/contract/helpers.h"

namespace {

using platform::FontSpec;
using platform::kNoWidget;
using platform::Rect;
using platform::WidgetId;
using platform::WidgetKind;
using platform::WidgetSpec;

// Only the kind and the widget count. Key codes, flags and dropped paths are left out, so
// EXPECT_EQ on vectors of events compares just order and targets.
struct Event {
  enum Kind { kClick, kClose, kEndSession, kKey, kDrop } kind;
  WidgetId widget;
  bool operator==(const Event&) const = default;
};

// gtest uses this to print an Event in failure messages. The kind indexes kNames directly, so the
// names must follow the order of Event::Kind.
void PrintTo(const Event& e, std::ostream* os) {
  static const char* const kNames[] = {"click", "close", "end-session", "key", "drop"};
  *os << kNames[e.kind] << " " << e.widget;
}

std::vector<Event> Only(Event::Kind kind, WidgetId widget) { return {Event{kind, widget}}; }

// Appends one Event per callback, in arrival order. OnQueryEndSession always agrees. dropped gets
// one path list per kDrop event, in the same order.
class Recorder : public platform::UiEvents {
 public:
  void OnClick(WidgetId w) override { events.push_back({Event::kClick, w}); }
  void OnCloseRequest(WidgetId form) override { events.push_back({Event::kClose, form}); }
  bool OnQueryEndSession(WidgetId form) override {
    events.push_back({Event::kEndSession, form});
    return true;
  }
  void OnKeyDown(WidgetId w, int, bool) override { events.push_back({Event::kKey, w}); }
  void OnDropFiles(WidgetId w, const std::vector<std::string>& paths) override {
    events.push_back({Event::kDrop, w});
    dropped.push_back(paths);
  }

  std::vector<Event> events;
  std::vector<std::vector<std::string>> dropped;
};

// Rects are compared through this text so that a failing expectation prints all four fields, for
// example {16, 12, 300, 20}.
std::string Show(const Rect& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.width) + ", " + std::to_string(r.height) + "}";
}

constexpr Rect kFormBounds{120, 90, 480, 360};
// Fills the form's 480 width and stops at 310, above the navigation buttons placed at y 322.
constexpr Rect kPageControlBounds{0, 0, 480, 310};

// The wizard's shape in small: a form with one page of controls and the
// navigation buttons on the form itself, below the page control.
class NativeUiContract : public contract::ContractTest {
 protected:
  struct Named {
    const char* name;
    WidgetId id;
  };

  void SetUp() override {
    ContractTest::SetUp();
    // The sink is set before Build, so anything the platform reports while widgets are created
    // would land in recorder_.
    Ui().SetEvents(&recorder_);
    Build();
  }

  // The form as SetUp leaves it, made again (the old one destroyed), for a
  // table whose rows each need a fresh one.
  void Rebuild() {
    // Destroying the form takes every child with it, as the destroy test checks. The logs are
    // cleared so that a row sees only its own events.
    Ui().Destroy(form_);
    recorder_.events.clear();
    recorder_.dropped.clear();
    Build();
  }

  void Build() {
    // The form is created hidden so that tests can check the first ShowForm. Tab orders 1 to 6
    // give the sequence check box, memo, edit, browse, Next, Cancel, which the keyboard table
    // relies on. The page control, page and label get no tab_order set. Next is the default button
    // for Enter, and Cancel the cancel button for Esc.
    form_ = Make(WidgetKind::kForm, kNoWidget, "Form", kFormBounds, "Orvex QVR Setup",
                 [](WidgetSpec& s) { s.visible = false; });
    pages_ = Make(WidgetKind::kPageControl, form_, "Pages", kPageControlBounds, "");
    page_ = Make(WidgetKind::kPage, pages_, "Welcome", kPageControlBounds, "");
    label_ = Make(WidgetKind::kLabel, page_, "Title", {16, 12, 300, 20}, "Welcome to Orvex QVR");
    check_ = Make(WidgetKind::kCheckBox, page_, "StartClient", {16, 40, 300, 20},
                  "&Start the client", [](WidgetSpec& s) { s.tab_order = 1; });
    memo_ = Make(WidgetKind::kMemo, page_, "Readme", {16, 68, 440, 120},
                 "Orvex QVR 2.1\r\n\r\nRead me first.", [](WidgetSpec& s) { s.tab_order = 2; });
    edit_ = Make(WidgetKind::kEdit, page_, "Folder", {16, 200, 400, 21},
                 "C:\\Program Files\\Orvex QVR", [](WidgetSpec& s) { s.tab_order = 3; });
    browse_ = Make(WidgetKind::kBrowseButton, page_, "Browse", {420, 200, 21, 21}, "",
                   [](WidgetSpec& s) { s.tab_order = 4; });
    next_ = Make(WidgetKind::kPushButton, form_, "Next", {300, 322, 80, 25}, "&Next >",
                 [](WidgetSpec& s) {
                   s.is_default = true;
                   s.tab_order = 5;
                 });
    cancel_ = Make(WidgetKind::kPushButton, form_, "Cancel", {390, 322, 80, 25}, "Cancel",
                   [](WidgetSpec& s) {
                     s.is_cancel = true;
                     s.tab_order = 6;
                   });
  }

  void TearDown() override {
    // The form is destroyed before the sink is unset. For tests that already destroyed the form,
    // this second Destroy must be harmless, as the destroy test requires.
    Ui().Destroy(form_);
    Ui().SetEvents(nullptr);
    ContractTest::TearDown();
  }

  platform::NativeUi& Ui() { return P().ui(); }

  // The default template argument is a function pointer type, so the capture-less default lambda
  // converts to it. adjust runs after the common fields are filled and can override any of them. A
  // failed Create is reported with the widget's name, and kNoWidget is still returned.
  template <class Adjust = void (*)(WidgetSpec&)>
  WidgetId Make(WidgetKind kind, WidgetId parent, const char* name, Rect bounds,
                const char* text, Adjust adjust = [](WidgetSpec&) {}) {
    WidgetSpec spec;
    spec.kind = kind;
    spec.parent = parent;
    spec.name = name;
    spec.bounds = bounds;
    spec.text = text;
    adjust(spec);
    const WidgetId id = Ui().Create(spec);
    EXPECT_NE(kNoWidget, id) << name;
    return id;
  }

  // Every widget below the form, under the names that Id and the row tables use.
  std::vector<Named> Children() const {
    return {{"page control", pages_}, {"page", page_},   {"label", label_},
            {"check box", check_},    {"memo", memo_},   {"edit", edit_},
            {"browse", browse_},      {"next", next_},   {"cancel", cancel_}};
  }
  // Widgets a user can click or type into.
  std::vector<Named> Controls() const {
    return {{"check box", check_}, {"memo", memo_}, {"edit", edit_},
            {"browse", browse_},   {"next", next_}, {"cancel", cancel_}};
  }
  WidgetId Id(std::string_view name) const {
    // The form is not among Children, so it is matched first. An unknown name records a failure,
    // so a typo in a table row cannot pass silently.
    if (name == "form") return form_;
    for (const Named& c : Children())
      if (name == c.name) return c.id;
    ADD_FAILURE() << "no widget " << name;
    return kNoWidget;
  }

  Recorder recorder_;
  WidgetId form_ = kNoWidget, pages_ = kNoWidget, page_ = kNoWidget, label_ = kNoWidget,
           check_ = kNoWidget, memo_ = kNoWidget, edit_ = kNoWidget, browse_ = kNoWidget,
           next_ = kNoWidget, cancel_ = kNoWidget;
};

TEST_F(NativeUiContract, FormStaysHiddenUntilShownWhileChildrenKeepTheirOwnFlag) {
  std::vector<WidgetId> ids{form_};
  for (const Named& c : Children()) ids.push_back(c.id);
  // A pairwise check: the form plus nine children give 45 comparisons.
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);

  EXPECT_FALSE(Ui().IsVisible(form_));
  for (const Named& c : Children()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Ui().IsVisible(c.id)) << "visible by its own flag on a hidden form";
    EXPECT_NE(0u, Ui().NativeHandle(c.id));
  }
  EXPECT_NE(0u, Ui().NativeHandle(form_));

  Ui().ShowForm(form_);
  EXPECT_TRUE(Ui().IsVisible(form_));

  // Created after the form is shown, to check that a hidden spec is honoured then too.
  const WidgetId hidden = Make(WidgetKind::kLabel, page_, "Hidden", {16, 290, 100, 16}, "later",
                               [](WidgetSpec& s) { s.visible = false; });
  EXPECT_FALSE(Ui().IsVisible(hidden)) << "created hidden on a shown form";

  Ui().SetVisible(form_, false);
  EXPECT_FALSE(Ui().IsVisible(form_));
}

TEST_F(NativeUiContract, VisibilityIsEachWidgetsOwnFlag) {
  Ui().ShowForm(form_);
  for (const Named& c : Children()) {
    SCOPED_TRACE(c.name);
    // Each flag is flipped and then restored, so every later child is checked against a fully
    // visible form.
    Ui().SetVisible(c.id, false);
    EXPECT_FALSE(Ui().IsVisible(c.id));
    Ui().SetVisible(c.id, true);
    EXPECT_TRUE(Ui().IsVisible(c.id));
  }

  // Hiding the page hides what is on it from the screen, not their flags.
  Ui().SetVisible(page_, false);
  for (WidgetId w : {label_, check_, memo_, edit_, browse_}) EXPECT_TRUE(Ui().IsVisible(w)) << w;
  EXPECT_TRUE(Ui().IsVisible(next_)) << "not on the page";
}

TEST_F(NativeUiContract, TextsReadBackAsStored) {
  // Rows run in order on the same widgets. A null created skips the check before setting, because
  // the widget then holds the previous row's text.
  struct Row {
    const char* what;
    WidgetId widget;
    const char* created;  // the text given to Create
    const char* text;
    const char* reads = nullptr;  // when not the text itself
  };
  const Row rows[] = {
      {"form caption", form_, "Orvex QVR Setup", "Orvex QVR v2.1.6 Setup"},
      {"label", label_, "Welcome to Orvex QVR", "Setup will install Orvex QVR."},
      {"label with a mnemonic and a doubled ampersand", label_, nullptr, "&Folder && files"},
      {"label emptied", label_, nullptr, ""},
      {"check box", check_, "&Start the client", "&Run Orvex QVR now"},
      {"push button", next_, "&Next >", "&Install"},
      {"memo keeps its CR LF and blank lines", memo_, "Orvex QVR 2.1\r\n\r\nRead me first.",
       "Release 2.1.6\r\n\r\n- faster start\r\n- fixes\r\n"},
      {"memo makes a lone LF a line break", memo_, nullptr, "one\ntwo\r\n\nfour",
       "one\r\ntwo\r\n\r\nfour"},
      {"edit", edit_, "C:\\Program Files\\Orvex QVR", "D:\\Apps\\Orvex QVR 2"},
      {"edit emptied", edit_, nullptr, ""},
  };
  // For example, the memo row sets "one\ntwo\r\n\nfour" and reads back "one\r\ntwo\r\n\r\nfour":
  // each lone LF becomes CR LF, and an existing CR LF stays as it is.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.created != nullptr) {
      EXPECT_EQ(row.created, Ui().GetText(row.widget));
    }
    Ui().SetText(row.widget, row.text);
    EXPECT_EQ(row.reads ? row.reads : row.text, Ui().GetText(row.widget));
  }

  // The same LF conversion already applies to the text given to Create.
  const WidgetId created = Make(WidgetKind::kMemo, page_, "History", {16, 230, 440, 60},
                                "2.1.6\n- fixes\n");
  EXPECT_EQ("2.1.6\r\n- fixes\r\n", Ui().GetText(created));
}

TEST_F(NativeUiContract, EnabledIsEachWidgetsOwnFlag) {
  for (const Named& c : Children()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Ui().IsEnabled(c.id));
    Ui().SetEnabled(c.id, false);
    EXPECT_FALSE(Ui().IsEnabled(c.id));
    Ui().SetEnabled(c.id, true);
    EXPECT_TRUE(Ui().IsEnabled(c.id));
  }

  Ui().SetEnabled(page_, false);
  EXPECT_TRUE(Ui().IsEnabled(check_)) << "a disabled page leaves its controls' own flag";

  // A spec with enabled false is honoured at creation.
  const WidgetId disabled = Make(WidgetKind::kPushButton, form_, "Back", {210, 322, 80, 25},
                                 "< &Back", [](WidgetSpec& s) { s.enabled = false; });
  EXPECT_FALSE(Ui().IsEnabled(disabled));
}

TEST_F(NativeUiContract, CheckBoxHoldsItsState) {
  EXPECT_FALSE(Ui().IsChecked(check_));
  // The check box from SetUp starts unchecked. This second one shows that the spec's checked flag
  // is applied.
  const WidgetId checked = Make(WidgetKind::kCheckBox, page_, "Shortcut", {16, 230, 300, 20},
                                "Create a &shortcut", [](WidgetSpec& s) { s.checked = true; });
  EXPECT_TRUE(Ui().IsChecked(checked)) << "checked from its spec";

  // The repeated states check that setting the current state again changes nothing.
  for (bool state : {true, true, false, false, true}) {
    SCOPED_TRACE(state);
    Ui().SetChecked(check_, state);
    EXPECT_EQ(state, Ui().IsChecked(check_));
  }
}

TEST_F(NativeUiContract, BoundsRoundTripRelativeToTheParent) {
  struct Row {
    const char* what;
    WidgetId widget;
    Rect created;
    Rect moved;
  };
  // Each pair of bounds is relative to the widget's parent: the label's {16, 12} is inside the
  // page, and Next's {300, 322} is inside the form.
  const Row rows[] = {
      {"page control on the form", pages_, kPageControlBounds, {2, 2, 470, 300}},
      {"label on the page", label_, {16, 12, 300, 20}, {8, 4, 200, 40}},
      {"check box on the page", check_, {16, 40, 300, 20}, {24, 60, 280, 17}},
      {"memo on the page", memo_, {16, 68, 440, 120}, {0, 0, 377, 121}},
      {"edit on the page", edit_, {16, 200, 400, 21}, {16, 180, 350, 21}},
      {"browse button on the page", browse_, {420, 200, 21, 21}, {370, 180, 21, 21}},
      {"push button on the form", next_, {300, 322, 80, 25}, {310, 320, 75, 23}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Show(row.created), Show(Ui().GetBounds(row.widget)));
    Ui().SetBounds(row.widget, row.moved);
    EXPECT_EQ(Show(row.moved), Show(Ui().GetBounds(row.widget)));
  }
}

TEST_F(NativeUiContract, FormBoundsAreItsClientAreaAndOnlyTheFirstShowPlacesIt) {
  EXPECT_EQ(Show(kFormBounds), Show(Ui().GetBounds(form_)));
  const Rect moved{60, 40, 400, 300};
  Ui().SetBounds(form_, moved);
  EXPECT_EQ(Show(moved), Show(Ui().GetBounds(form_)));

  // Only the size is checked after the first show, since that show may place the form elsewhere.
  Ui().ShowForm(form_);
  const Rect shown = Ui().GetBounds(form_);
  EXPECT_EQ(moved.width, shown.width);
  EXPECT_EQ(moved.height, shown.height);

  // Shown again after the program moved it: it stays where it was put.
  const Rect again{30, 20, 400, 300};
  // Moved after the first show, then hidden and shown again: this time the position must survive
  // too.
  Ui().SetBounds(form_, again);
  Ui().SetVisible(form_, false);
  Ui().ShowForm(form_);
  EXPECT_EQ(Show(again), Show(Ui().GetBounds(form_)));
}

TEST_F(NativeUiContract, SetFontKeepsTextAndBounds) {
  // The last entry is a default-constructed FontSpec. For each font, every child's text and bounds
  // must read the same after SetFont.
  const FontSpec fonts[] = {{"Tahoma", 13, true}, {"Lucida Console", 11, false}, {}};
  for (const FontSpec& font : fonts) {
    for (const Named& c : Children()) {
      SCOPED_TRACE(std::string(c.name) + " in " + font.face);
      const std::string text = Ui().GetText(c.id);
      const Rect bounds = Ui().GetBounds(c.id);
      Ui().SetFont(c.id, font);
      EXPECT_EQ(text, Ui().GetText(c.id));
      EXPECT_EQ(Show(bounds), Show(Ui().GetBounds(c.id)));
    }
  }
}

// What a label needs to show its text follows the text and the font the
// label has now; the label's own bounds are not involved.
TEST_F(NativeUiContract, TextExtentFollowsTheTextAndTheFont) {
  const FontSpec normal{"MS Sans Serif", 11, false};
  const FontSpec bold{"MS Sans Serif", 11, true};
  const FontSpec large{"MS Sans Serif", 24, false};
  Ui().SetText(label_, "Shutting down old version...");
  Ui().SetFont(label_, normal);
  const platform::Size plain = Ui().TextExtent(label_);
  EXPECT_GT(plain.width, 0);
  // The height must reach at least the size 11 of the normal font.
  EXPECT_GE(plain.height, 11);
  Ui().SetFont(label_, bold);
  EXPECT_GT(Ui().TextExtent(label_).width, plain.width);
  Ui().SetFont(label_, large);
  EXPECT_GT(Ui().TextExtent(label_).width, plain.width);
  EXPECT_GT(Ui().TextExtent(label_).height, plain.height);

  Ui().SetFont(label_, normal);
  Ui().SetText(label_, "Shutting down old version... and more");
  EXPECT_GT(Ui().TextExtent(label_).width, plain.width);
  Ui().SetText(label_, "Shut");
  EXPECT_LT(Ui().TextExtent(label_).width, plain.width);
  // The label stays 300 by 20 whatever its text needs.
  EXPECT_EQ(Show(Ui().GetBounds(label_)), Show({16, 12, 300, 20}));

  const WidgetId gone = label_;
  Ui().Destroy(gone);
  // A destroyed label measures zero wide.
  EXPECT_EQ(Ui().TextExtent(gone).width, 0);
}

// Controls of a page that is not shown yet keep whatever is set on them,
// before the page shows and after.
TEST_F(NativeUiContract, ControlsOfAHiddenPageKeepWhatIsSetBeforeItShows) {
  const WidgetId later = Make(WidgetKind::kPage, pages_, "Later", kPageControlBounds, "",
                              [](WidgetSpec& s) { s.visible = false; });
  const WidgetId status = Make(WidgetKind::kLabel, later, "Status", {48, 8, 131, 13}, "Extracting",
                               [](WidgetSpec& s) { s.visible = false; });
  const WidgetId box = Make(WidgetKind::kCheckBox, later, "Group", {8, 56, 121, 17}, "Add",
                            [](WidgetSpec& s) { s.checked = true; });
  const WidgetId folder = Make(WidgetKind::kEdit, later, "Where", {8, 24, 213, 21}, "C:\\Orvex");
  const WidgetId history = Make(WidgetKind::kMemo, later, "History", {2, 2, 377, 121}, "2.2.1");

  // All of this is set while both the page and the form are still hidden.
  Ui().SetText(status, "Shutting down old version...");
  Ui().SetFont(status, FontSpec{"MS Sans Serif", 11, true});
  Ui().SetVisible(status, true);
  Ui().SetBounds(status, {49, 8, 160, 13});
  Ui().SetChecked(box, false);
  Ui().SetEnabled(box, false);
  Ui().SetText(folder, "D:\\Tools\\Orvex");
  Ui().SetText(history, "Version History\nline two");
  Ui().SetBounds(history, {2, 2, 377, 140});
  // Taken before the page shows; the loop expects the same width afterwards.
  const platform::Size extent = Ui().TextExtent(status);

  // The first pass reads everything back on the hidden page. The second pass runs after the form
  // shows and the later page replaces page_, with the same expectations.
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "after the page showed" : "before the page shows");
    if (shown) {
      Ui().ShowForm(form_);
      Ui().SetVisible(later, true);
      Ui().SetVisible(page_, false);
    }
    EXPECT_EQ(Ui().GetText(status), "Shutting down old version...");
    EXPECT_TRUE(Ui().IsVisible(status));
    EXPECT_EQ(Show(Ui().GetBounds(status)), Show({49, 8, 160, 13}));
    EXPECT_EQ(Ui().TextExtent(status).width, extent.width);
    EXPECT_FALSE(Ui().IsChecked(box));
    EXPECT_FALSE(Ui().IsEnabled(box));
    EXPECT_EQ(Ui().GetText(folder), "D:\\Tools\\Orvex");
    // The lone LF set above comes back as CR LF.
    EXPECT_EQ(Ui().GetText(history), "Version History\r\nline two");
    EXPECT_EQ(Show(Ui().GetBounds(history)), Show({2, 2, 377, 140}));
  }
}

TEST_F(NativeUiContract, FocusGoesWhereItIsSet) {
  Ui().ShowForm(form_);
  // Which widget gets the focus is not pinned here, only that some widget has it.
  const WidgetId first = Ui().Focused();
  EXPECT_NE(kNoWidget, first) << "the shown form is active and holds the focus";

  for (const Named& c : Controls()) {
    SCOPED_TRACE(c.name);
    Ui().SetFocus(c.id);
    EXPECT_EQ(c.id, Ui().Focused());
  }
  // The loop ends on Cancel, the last of Controls.
  Ui().PumpMessages();
  EXPECT_EQ(cancel_, Ui().Focused()) << "pumping leaves the focus where it was";

  Ui().Destroy(form_);
  EXPECT_EQ(kNoWidget, Ui().Focused()) << "the focus went with the form";
}

constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkEscape = 0x1B;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;

// The form's keyboard interface, one table for both sides: the rows are what
// a user of the real window gets. Tab order: check box, memo, edit, browse,
// Next, Cancel.
TEST_F(NativeUiContract, KeysPressButtonsAndMoveTheFocusAsOnWindows) {
  // setup is a verb (hide or disable), a blank, and a widget name as Id knows it. events lists the
  // expected pairs of kind and widget name, in order.
  struct Row {
    const char* what;
    const char* setup;  // hide or disable one widget first, or "" for none
    const char* focus;
    int key;
    bool alt;
    std::vector<std::pair<Event::Kind, const char*>> events;
    const char* focus_after;
  };
  // Arrow keys walk the same order as Tab and wrap around: Left from Next reaches browse, and Down
  // from Cancel reaches the check box. On the edit, plain arrows stay in the edit; with Alt, the
  // key reaches the sink as a kKey event.
  const Row rows[] = {
      {"Enter on a check box presses the default button", "", "check box", kVkReturn, false,
       {{Event::kClick, "next"}}, "check box"},
      {"Enter on the edit presses the default button", "", "edit", kVkReturn, false,
       {{Event::kClick, "next"}}, "edit"},
      {"a memo that does not keep Enter leaves it to the form", "", "memo", kVkReturn, false,
       {{Event::kClick, "next"}}, "memo"},
      {"a focused push button takes Enter itself", "", "cancel", kVkReturn, false,
       {{Event::kClick, "cancel"}}, "cancel"},
      {"the focused browse button takes Enter itself", "", "browse", kVkReturn, false,
       {{Event::kClick, "browse"}}, "browse"},
      {"Esc presses the cancel button", "", "check box", kVkEscape, false,
       {{Event::kClick, "cancel"}}, "check box"},
      {"Esc on a focused push button still presses Cancel", "", "next", kVkEscape, false,
       {{Event::kClick, "cancel"}}, "next"},
      {"Esc does nothing while the cancel button is hidden", "hide cancel", "check box",
       kVkEscape, false, {}, "check box"},
      {"Esc does nothing while the cancel button is disabled", "disable cancel", "check box",
       kVkEscape, false, {}, "check box"},
      {"Enter does nothing while the default button is disabled", "disable next", "check box",
       kVkReturn, false, {}, "check box"},
      {"Alt+N presses Next, which takes the focus", "", "check box", 'N', true,
       {{Event::kClick, "next"}}, "next"},
      {"Alt+N does nothing while Next is hidden", "hide next", "check box", 'N', true, {},
       "check box"},
      {"Tab moves to the next in tab order", "", "check box", kVkTab, false, {}, "memo"},
      {"Tab skips a disabled control", "disable memo", "check box", kVkTab, false, {}, "edit"},
      {"Tab skips a hidden control", "hide browse", "edit", kVkTab, false, {}, "next"},
      {"Tab after the last goes round to the first", "", "cancel", kVkTab, false, {},
       "check box"},
      {"Right moves from a button to the next one", "", "next", kVkRight, false, {}, "cancel"},
      {"Left moves back from a button", "", "next", kVkLeft, false, {}, "browse"},
      {"Down after the last goes round to the first", "", "cancel", kVkDown, false, {},
       "check box"},
      {"Up before the first goes round to the last", "", "check box", kVkUp, false, {},
       "cancel"},
      {"Right skips a disabled button", "disable cancel", "browse", kVkRight, false, {}, "next"},
      {"the edit keeps the arrows", "", "edit", kVkDown, false, {}, "edit"},
      {"Alt+Down on the edit reaches the sink", "", "edit", kVkDown, true,
       {{Event::kKey, "edit"}}, "edit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rebuild();
    Ui().ShowForm(form_);
    // The setup text is split at its first blank: for "hide cancel" the Cancel button is hidden,
    // and any verb other than hide disables.
    const std::string_view setup = row.setup;
    if (!setup.empty()) {
      const std::size_t blank = setup.find(' ');
      const WidgetId target = Id(setup.substr(blank + 1));
      if (setup.substr(0, blank) == "hide")
        Ui().SetVisible(target, false);
      else
        Ui().SetEnabled(target, false);
    }
    const WidgetId focus = Id(row.focus);
    Ui().SetFocus(focus);
    // An ASSERT returns from the whole test, so a focus that cannot be set also skips the
    // remaining rows.
    ASSERT_EQ(focus, Ui().Focused());
    // Pumped and cleared so that events from showing, setup and focusing are not counted for the
    // row.
    Ui().PumpMessages();
    recorder_.events.clear();

    env().PressKey(focus, row.key, row.alt);
    Ui().PumpMessages();
    std::vector<Event> expected;
    // Names are looked up after Rebuild, because the new form's ids may differ.
    for (const auto& [kind, name] : row.events) expected.push_back({kind, Id(name)});
    EXPECT_EQ(expected, recorder_.events);
    EXPECT_EQ(Id(row.focus_after), Ui().Focused());
    // No key in the table may close or hide the form.
    EXPECT_TRUE(Ui().IsVisible(form_));
  }
}

// A memo told to keep Enter and Esc (the release history) has them to
// itself: neither presses a button of the form.
TEST_F(NativeUiContract, AMemoThatKeepsEnterAndEscapeHasThemToItself) {
  const WidgetId history =
      Make(WidgetKind::kMemo, page_, "History", {16, 230, 440, 60}, "Version History",
           [](WidgetSpec& s) { s.keeps_enter_and_escape = true; });
  Ui().ShowForm(form_);
  // Focus is set again for each key. Any event at all, such as a click on Next or Cancel, fails
  // the row.
  for (int key : {kVkReturn, kVkEscape}) {
    SCOPED_TRACE(key);
    Ui().SetFocus(history);
    env().PressKey(history, key, false);
    Ui().PumpMessages();
    EXPECT_TRUE(recorder_.events.empty());
    EXPECT_EQ(history, Ui().Focused());
  }
}

// Where the focus goes when it cannot stay: to the first control in tab
// order, never to nobody while the form is shown.
TEST_F(NativeUiContract, TheFocusLeavesWhatIsHiddenOrDisabledForTheFirstInTabOrder) {
  struct Row {
    const char* what;
    const char* focus;
    bool hide;  // else disable
    const char* change;
    const char* focus_after;
  };
  // When the focused widget or its page goes, the focus moves to the first control in tab order
  // that is still usable. For example, hiding the page while the edit has focus leaves it on Next,
  // because the check box, memo, edit and browse button are all on that page.
  const Row rows[] = {
      {"a hidden button", "cancel", true, "cancel", "check box"},
      {"a disabled button", "next", false, "next", "check box"},
      {"the first control hidden", "check box", true, "check box", "memo"},
      {"a control of a hidden page", "edit", true, "page", "next"},
      {"a control of a disabled page", "browse", false, "page", "next"},
      {"another control changes: the focus stays", "edit", true, "cancel", "edit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rebuild();
    Ui().ShowForm(form_);
    EXPECT_EQ(check_, Ui().Focused()) << "a form that shows gives the first control the focus";
    Ui().SetFocus(Id(row.focus));
    if (row.hide)
      Ui().SetVisible(Id(row.change), false);
    else
      Ui().SetEnabled(Id(row.change), false);
    // Checked at once and again after pumping, so a platform that moves the focus only on a later
    // message fails as well.
    EXPECT_EQ(Id(row.focus_after), Ui().Focused());
    Ui().PumpMessages();
    EXPECT_EQ(Id(row.focus_after), Ui().Focused());
  }
}

TEST_F(NativeUiContract, DestroyTakesTheChildrenAndLaterCallsOnThemAreHarmless) {
  Ui().ShowForm(form_);
  Ui().SetChecked(check_, true);

  // One control alone: its siblings stay.
  Ui().Destroy(label_);
  // A destroyed widget reports native handle 0.
  EXPECT_EQ(0u, Ui().NativeHandle(label_));
  EXPECT_NE(0u, Ui().NativeHandle(check_));
  EXPECT_EQ("&Start the client", Ui().GetText(check_));

  Ui().Destroy(form_);
  std::vector<Named> gone = Children();
  // label_ was destroyed earlier and form_ is not in Children, so both are added for the calls
  // below.
  gone.push_back({"label destroyed first", label_});
  gone.push_back({"form", form_});
  for (const Named& c : gone) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0u, Ui().NativeHandle(c.id));
    // Every call on a widget that is gone does nothing and reads as empty.
    Ui().SetText(c.id, "gone");
    Ui().SetVisible(c.id, true);
    Ui().SetEnabled(c.id, true);
    Ui().SetChecked(c.id, true);
    Ui().SetFont(c.id, FontSpec{});
    Ui().SetBounds(c.id, {1, 2, 3, 4});
    Ui().SetFocus(c.id);
    // A second Destroy is included: it must also do nothing.
    Ui().Destroy(c.id);
    EXPECT_EQ("", Ui().GetText(c.id));
    EXPECT_FALSE(Ui().IsVisible(c.id));
    EXPECT_FALSE(Ui().IsEnabled(c.id));
    EXPECT_FALSE(Ui().IsChecked(c.id));
    EXPECT_EQ(Show(Rect{}), Show(Ui().GetBounds(c.id)));
    EXPECT_EQ(0u, Ui().NativeHandle(c.id));
  }
  EXPECT_EQ(kNoWidget, Ui().Focused());

  // page_ still holds the id of the destroyed page.
  WidgetSpec orphan;
  orphan.kind = WidgetKind::kLabel;
  orphan.parent = page_;
  orphan.text = "orphan";
  EXPECT_EQ(kNoWidget, Ui().Create(orphan)) << "nothing is created on a page that is gone";

  Ui().PumpMessages();
  EXPECT_TRUE(recorder_.events.empty());
}

TEST_F(NativeUiContract, PumpReturnsWhenNothingIsPending) {
  // Each pump must return with nothing queued, and must produce no event and no quit.
  Ui().PumpMessages();  // before anything is shown
  Ui().ShowForm(form_);
  Ui().PumpMessages();
  Ui().PumpMessages();
  EXPECT_TRUE(recorder_.events.empty());
  EXPECT_FALSE(Ui().QuitRequested());
}

TEST_F(NativeUiContract, AClickedButtonReachesTheSink) {
  Ui().ShowForm(form_);
  for (const Named& c : Controls()) {
    if (c.id == memo_ || c.id == edit_) continue;  // not buttons
    SCOPED_TRACE(c.name);
    recorder_.events.clear();
    // ClickWidget only queues the click; the sink hears it on the next pump.
    env().ClickWidget(c.id);
    EXPECT_TRUE(recorder_.events.empty()) << "nothing happens before the messages are pumped";
    Ui().PumpMessages();
    EXPECT_EQ(Only(Event::kClick, c.id), recorder_.events);
    EXPECT_EQ(c.id, Ui().Focused()) << "a click gives the button the focus";
  }
  EXPECT_TRUE(Ui().IsVisible(form_));
}

TEST_F(NativeUiContract, ClickingACheckBoxTogglesItBeforeTheSinkHearsOfIt) {
  Ui().ShowForm(form_);
  // Reads the checked state from inside OnClick, so seen records what the sink observes. The
  // sequence true, false, true from an unchecked start means each toggle happened before the
  // callback.
  struct Probe : Recorder {
    platform::NativeUi* ui = nullptr;
    std::vector<bool> seen;
    void OnClick(WidgetId w) override {
      Recorder::OnClick(w);
      seen.push_back(ui->IsChecked(w));
    }
  } probe;
  probe.ui = &Ui();
  Ui().SetEvents(&probe);

  for (bool expected : {true, false, true}) {
    SCOPED_TRACE(expected);
    env().ClickWidget(check_);
    Ui().PumpMessages();
    EXPECT_EQ(expected, Ui().IsChecked(check_));
  }
  EXPECT_EQ((std::vector<bool>{true, false, true}), probe.seen);
  EXPECT_EQ(3u, probe.events.size());
  // Puts the fixture's sink back before probe, a local, goes away, so nothing after this test
  // reaches it.
  Ui().SetEvents(&recorder_);
}

TEST_F(NativeUiContract, DroppedItemsReachTheSinkOnlyOnAWidgetThatTakesThem) {
  // Only this edit asks for dropped files. The plain edit and the button in the rows must report
  // nothing.
  const WidgetId target = Make(WidgetKind::kEdit, page_, "DropFolder", {16, 230, 400, 21}, "",
                               [](WidgetSpec& s) { s.accepts_dropped_files = true; });
  Ui().ShowForm(form_);
  // 0xE9, an accented letter of the ANSI code page, survives the shell's
  // wide block.
  const std::vector<std::string> items = {"C:\\Caf\xE9\\Readme.txt", "C:\\Windows", "D:\\"};
  struct Row {
    const char* what;
    WidgetId widget;
    bool heard;
  };
  const Row rows[] = {
      {"an edit that takes drops", target, true},
      {"a plain edit", edit_, false},
      {"a button", next_, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    recorder_.events.clear();
    recorder_.dropped.clear();
    env().DropFiles(row.widget, items);
    Ui().PumpMessages();
    if (row.heard) {
      EXPECT_EQ(Only(Event::kDrop, row.widget), recorder_.events);
      ASSERT_EQ(1u, recorder_.dropped.size());
      // The paths arrive unchanged and in their order, the accented one included.
      EXPECT_EQ(items, recorder_.dropped[0]);
    } else {
      EXPECT_TRUE(recorder_.events.empty());
    }
  }
  EXPECT_EQ("", Ui().GetText(target)) << "the sink decides what a drop does";
}

// No user can press, tick or drop on what is hidden or disabled, itself or
// by its page: such a click or drop does nothing, even when the message
// arrives (a driver posts BM_CLICK; another program posts WM_DROPFILES).
TEST_F(NativeUiContract, ClicksAndDropsOnAHiddenOrDisabledControlDoNothing) {
  struct Row {
    const char* what;
    const char* target;  // "drop target": an edit that takes drops
    bool hide;           // else disable
    const char* change;  // the target itself or its page
  };
  // Each row hides or disables either the target itself or its page. "drop target" names the edit
  // made fresh for each row, which the id lambda maps because Id does not know it.
  const Row rows[] = {
      {"a hidden button", "next", true, "next"},
      {"a disabled button", "next", false, "next"},
      {"a disabled check box", "check box", false, "check box"},
      {"a hidden check box", "check box", true, "check box"},
      {"the browse button of a hidden page", "browse", true, "page"},
      {"the browse button of a disabled page", "browse", false, "page"},
      {"a disabled drop target", "drop target", false, "drop target"},
      {"a hidden drop target", "drop target", true, "drop target"},
      {"a drop target on a disabled page", "drop target", false, "page"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rebuild();
    const WidgetId drop = Make(WidgetKind::kEdit, page_, "DropFolder", {16, 230, 400, 21}, "",
                               [](WidgetSpec& s) { s.accepts_dropped_files = true; });
    auto id = [&](std::string_view name) { return name == "drop target" ? drop : Id(name); };
    Ui().ShowForm(form_);
    const WidgetId target = id(row.target);
    if (row.hide)
      Ui().SetVisible(id(row.change), false);
    else
      Ui().SetEnabled(id(row.change), false);
    // Events caused by the change itself are pumped and cleared before the click or drop.
    Ui().PumpMessages();
    recorder_.events.clear();

    if (target == drop)
      env().DropFiles(target, {"C:\\Windows"});
    else
      env().ClickWidget(target);
    Ui().PumpMessages();
    EXPECT_TRUE(recorder_.events.empty());
    // After Rebuild the check box is unchecked, so a click that got through to it would show here
    // even without an event.
    EXPECT_FALSE(Ui().IsChecked(check_)) << "not ticked either";
    EXPECT_EQ("", Ui().GetText(drop));
  }
}

TEST_F(NativeUiContract, ACloseRequestIsOnlyAskedAndLeavesTheFormStanding) {
  Ui().ShowForm(form_);
  env().RequestClose(form_);
  Ui().PumpMessages();
  // Exactly one close event and nothing else; closing is left to the sink.
  EXPECT_EQ(Only(Event::kClose, form_), recorder_.events);

  EXPECT_TRUE(Ui().IsVisible(form_));
  EXPECT_NE(0u, Ui().NativeHandle(form_));
  EXPECT_EQ("Orvex QVR Setup", Ui().GetText(form_));
  EXPECT_EQ("&Next >", Ui().GetText(next_));
  EXPECT_FALSE(Ui().QuitRequested());

  // Still a working form: the next request arrives just the same.
  recorder_.events.clear();
  env().RequestClose(form_);
  Ui().PumpMessages();
  EXPECT_EQ(Only(Event::kClose, form_), recorder_.events);
}

// A box answers with the button that was pressed, and Esc where the system's
// box takes it. Not here because Windows and Wine differ: Esc in a plain
// Yes/No box (Windows ignores it, Wine answers Cancel, which that box has no
// button for; the simulation refuses such an answer as a broken test), and
// Esc in a box of OK alone (Windows answers OK, as the simulation does; Wine
// answers Cancel).
TEST_F(NativeUiContract, ABoxAnswersWithThePressedButtonOrWhatEscDoesInIt) {
  namespace mb = platform::mb;
  namespace id = platform::id;
  constexpr int kEsc = contract::kEscapeKey;
  // pressed is a button id or kEsc; answer is what MessageBox must return.
  struct Row {
    const char* what;
    std::uint32_t flags;
    int pressed;
    int answer;
  };
  const Row rows[] = {
      {"OK", mb::kOk | mb::kIconError, id::kOk, id::kOk},
      {"OK of OK/Cancel", mb::kOkCancel, id::kOk, id::kOk},
      {"Esc in OK/Cancel", mb::kOkCancel | mb::kIconWarning, kEsc, id::kCancel},
      {"Yes", mb::kYesNo | mb::kIconQuestion, id::kYes, id::kYes},
      {"No, not the default", mb::kYesNo, id::kNo, id::kNo},
      {"No, the default", mb::kYesNo | mb::kDefButton2, id::kNo, id::kNo},
      {"Esc in a Yes/No box whose Esc answers No",
       mb::kYesNo | mb::kIconQuestion | mb::kEscapeAnswersNo, kEsc, id::kNo},
      {"Yes in a Yes/No box whose Esc answers No", mb::kYesNo | mb::kEscapeAnswersNo, id::kYes,
       id::kYes},
      {"Cancel of Yes/No/Cancel", mb::kYesNoCancel, id::kCancel, id::kCancel},
      {"Esc in Yes/No/Cancel", mb::kYesNoCancel, kEsc, id::kCancel},
  };
  Ui().ShowForm(form_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The answer object lives for one box only. On Windows its destructor joins the answering
    // thread before the next row queues another answer.
    int answer = id::kNone;
    {
      const auto user = contract::AnswerNextBox(env(), row.pressed);
      answer = Ui().MessageBox(form_, "Setup question", "Orvex QVR", row.flags);
    }
    EXPECT_EQ(row.answer, answer);
  }
  // Message boxes report nothing to the sink.
  EXPECT_TRUE(recorder_.events.empty());
}

// Last: on Windows the quit belongs to the thread for the rest of the run.
TEST_F(NativeUiContract, QuitEndsTheLoopWithItsCodeAndBoxesCloseAtOnce) {
  Ui().ShowForm(form_);
  EXPECT_FALSE(Ui().QuitRequested());

  // Each row quits one or more times. RunLoop must return the last code, and QuitRequested stays
  // true after the loop ends.
  struct Row {
    const char* what;
    std::vector<int> codes;
  };
  const Row rows[] = {
      {"one quit", {7}},
      {"a later quit replaces the code", {3, 9}},
      {"after the loop ended, a new quit ends it again", {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (int code : row.codes) Ui().Quit(code);
    EXPECT_TRUE(Ui().QuitRequested());
    // For {3, 9} the loop returns 9: a later Quit replaces the earlier code.
    EXPECT_EQ(row.codes.back(), Ui().RunLoop());
    EXPECT_TRUE(Ui().QuitRequested());
  }

  // While the quit is pending, every kind of box returns kNone at once, with no one answering.
  const std::uint32_t kinds[] = {platform::mb::kOk,
                                 platform::mb::kOkCancel | platform::mb::kIconWarning,
                                 platform::mb::kYesNo | platform::mb::kDefButton2};
  for (std::uint32_t flags : kinds) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(platform::id::kNone, Ui().MessageBox(form_, "Setup is ending.", "Orvex QVR", flags));
  }
  EXPECT_TRUE(recorder_.events.empty());
}

}  // namespace
