// Stand-ins for the message boxes and the shell, for tests of forms: they
// record every call and answer from a script instead of showing anything.
//
//   ui::ScriptedDialogs dialogs;             // installed until it goes away
//   dialogs.Answer(ui::Answer::No);
//   form.CancelButton.Click();
//   EXPECT_EQ(dialogs.Calls().at(0).text, "...");
#pragma once

#include "ui/dialogs.h"
#include "ui/shell.h"

#include <deque>
#include <string>
#include <vector>

namespace zq::ui {

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Inform, Warn, WarnYesNoCancel, ConfirmYesNo, InputBox };
    struct Call {
        Kind kind;
        std::string text;     // message, or the input box's prompt
        std::string caption;  // input box and warning titles
    };

    ScriptedDialogs() { SetDialogs(this); }
    ~ScriptedDialogs() override { SetDialogs(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers for the next questions, in order. A question without a
    // scripted answer gets Cancel (warnings), No (confirmations) or a
    // cancelled input box, and counts as unexpected.
    void Answer(zq::ui::Answer answer) { answers_.push_back({answer, {}}); }
    // The next input box returns `value` (OK), or is cancelled.
    void AnswerInput(std::string value) { answers_.push_back({Answer::Ok, std::move(value)}); }
    void CancelInput() { answers_.push_back({Answer::Cancel, {}}); }

    const std::vector<Call>& Calls() const { return calls_; }
    int Unexpected() const { return unexpected_; }
    size_t Unanswered() const { return answers_.size(); }
    void Clear() { calls_.clear(); answers_.clear(); unexpected_ = 0; }

    void Inform(const std::string& text) override { calls_.push_back({Kind::Inform, text, {}}); }
    void Warn(const std::string& text, const std::string& title, HWND) override {
        calls_.push_back({Kind::Warn, text, title});
    }
    zq::ui::Answer WarnYesNoCancel(const std::string& text) override {
        calls_.push_back({Kind::WarnYesNoCancel, text, {}});
        return Next(Answer::Cancel).first;
    }
    zq::ui::Answer ConfirmYesNo(const std::string& text) override {
        calls_.push_back({Kind::ConfirmYesNo, text, {}});
        return Next(Answer::No).first;
    }
    bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) override {
        calls_.push_back({Kind::InputBox, prompt, caption});
        auto [answer, text] = Next(Answer::Cancel);
        if (answer != Answer::Ok) return false;
        value = text;
        return true;
    }

private:
    std::pair<zq::ui::Answer, std::string> Next(zq::ui::Answer fallback) {
        if (answers_.empty()) {
            ++unexpected_;
            return {fallback, {}};
        }
        auto next = answers_.front();
        answers_.pop_front();
        return next;
    }

    std::deque<std::pair<zq::ui::Answer, std::string>> answers_;
    std::vector<Call> calls_;
    int unexpected_ = 0;
};

class RecordingShell : public Shell {
public:
    enum class Kind { Open, StartHidden, Start, BrowseForFolder, OpenWith, ContextMenu };
    struct Call {
        Kind kind;
        std::string target;  // document, program, item, or the browser's title
        std::string detail;  // verb, parameters, the browser's initial folder, or the menu's "x,y"
    };

    RecordingShell() { SetShell(this); }
    ~RecordingShell() override { SetShell(nullptr); }
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    // Folders the next browser calls return ("" = cancelled); none scripted
    // means cancelled.
    void AnswerFolder(std::string folder) { folders_.push_back(std::move(folder)); }
    const std::vector<Call>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); folders_.clear(); }

    bool Open(const std::string& target, const std::string& verb) override {
        calls_.push_back({Kind::Open, target, verb});
        return true;
    }
    bool StartHidden(const std::string& program, const std::string& parameters) override {
        calls_.push_back({Kind::StartHidden, program, parameters});
        return true;
    }
    bool Start(const std::string& program, const std::string& parameters) override {
        calls_.push_back({Kind::Start, program, parameters});
        return true;
    }
    bool OpenWith(HWND, const std::string& file) override {
        calls_.push_back({Kind::OpenWith, file, {}});
        return true;
    }
    bool ContextMenu(HWND, const std::string& path, POINT screen) override {
        calls_.push_back({Kind::ContextMenu, path, std::to_string(screen.x) + "," + std::to_string(screen.y)});
        return true;
    }
    std::string BrowseForFolder(HWND, const std::string& title, const std::string& initial) override {
        calls_.push_back({Kind::BrowseForFolder, title, initial});
        if (folders_.empty()) return {};
        std::string f = folders_.front();
        folders_.pop_front();
        return f;
    }

private:
    std::deque<std::string> folders_;
    std::vector<Call> calls_;
};

}  // namespace zq::ui
