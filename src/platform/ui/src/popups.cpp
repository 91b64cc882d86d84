// Message popup and file selection dialog (answered by the test in test mode).
#include "registry.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace tqui {
namespace {

// Splits a semicolon-separated list into trimmed, non-empty patterns; for example "*.txt; *.csv;;"
// gives "*.txt" and "*.csv".
QStringList patternsOf(const std::string& list) {
    QStringList out;
    for (const QString& p : qstr(list).split(';', Qt::SkipEmptyParts)) {
        QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// A spec with '*' or '?' is treated as a filter pattern; a spec without them is a file name to
// preselect.
bool hasWildcard(const QString& s) { return s.contains('*') || s.contains('?'); }

// Any label value other than save, OK or load gets "Select" on the accept button.
QString buttonText(int button) {
    switch (button) {
    case VAL_SAVE_BUTTON: return "Save";
    case VAL_OK_BUTTON: return "OK";
    case VAL_LOAD_BUTTON: return "Load";
    default: return "Select";
    }
}

// Returns the caller's result code only after the whole path fits; a 10-character path needs a
// size of at least 11 for the terminator.
int deliver(const std::string& path, char* out, std::size_t size, int result) {
    // A path that does not fit is refused whole: a cut path would name another file.
    if (path.size() + 1 > size) return UIE_BUFFER_TOO_SMALL;
    copyOut(path, out, size);
    return result;
}

// Returns VAL_NO_FILE_SELECTED, an error code, or the existing-file or new-file value; chosen is
// written only when a file is returned.
int selectFile(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
               const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
               int allowCancel, int allowMakeDirectory, std::string* chosen) {
    std::string spec = defaultFileSpec ? defaultFileSpec : "";
    if (testmode::on()) {
        // The answer starts as "no file", so that outcome stands unless popFileAnswer fills in
        // another one; every call is recorded either way.
        testmode::FileAnswer a{VAL_NO_FILE_SELECTED, ""};
        testmode::popFileAnswer(&a);
        testmode::record("file", title ? title : "", spec, a.result, a.path);
        if (a.result == VAL_NO_FILE_SELECTED) return VAL_NO_FILE_SELECTED;
        *chosen = a.path;
        return a.result;
    }
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    QString dir = qstr(defaultDirectory ? defaultDirectory : "");
    QString qspec = qstr(spec);
    QStringList types = patternsOf(fileTypeList ? fileTypeList : "");
    QStringList filters;
    // A wildcard spec becomes the first pattern unless it is already listed; spec "*.dat" with
    // list "*.txt" gives the filter "Files (*.dat *.txt)".
    if (hasWildcard(qspec) && !types.contains(qspec)) types.prepend(qspec);
    if (!types.isEmpty()) filters << QString("Files (%1)").arg(types.join(' '));
    if (!restrictExtension) filters << "All Files (*)";
    QFileDialog dlg(QApplication::activeWindow(), qstr(title ? title : ""), dir);
    // The button texts and options set below act on Qt's own dialog rather than the platform's.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // Without allowMakeDirectory the dialog is read-only, so no folder can be created from it.
    dlg.setOption(QFileDialog::ReadOnly, !allowMakeDirectory);
    // Only the save label allows a name that does not exist yet; every other label requires an
    // existing file.
    bool save = buttonLabel == VAL_SAVE_BUTTON;
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setLabelText(QFileDialog::Accept, buttonText(buttonLabel));
    // When cancel is not allowed the reject button is only relabelled "Close"; pressing it still
    // returns no file.
    if (!allowCancel) dlg.setLabelText(QFileDialog::Reject, "Close");
    dlg.setNameFilters(filters);
    if (!qspec.isEmpty() && !hasWildcard(qspec)) dlg.selectFile(qspec);
    // Loops so that a path rejected by the directory rule reopens the dialog; the user must pick
    // again or dismiss it.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return VAL_NO_FILE_SELECTED;
        QString path = dlg.selectedFiles().first();
        // The parent folder of the choice must equal the default directory; with dir "/data",
        // "/data/sub/a.txt" has parent "/data/sub" and is rejected.
        if (restrictDirectory && !dir.isEmpty() &&
            QFileInfo(path).absolutePath() != QFileInfo(dir).absoluteFilePath()) {
            continue;
        }
        // Adds the first pattern's extension to a name that has none, so "/x/run" with "*.dat"
        // becomes "/x/run.dat"; a wildcard suffix such as that of "*.*" is not added.
        if (restrictExtension && QFileInfo(path).suffix().isEmpty() && !types.isEmpty()) {
            QString ext = QFileInfo(types.first()).suffix();
            if (!ext.isEmpty() && !ext.contains('*')) path += "." + ext;
        }
        *chosen = sstr(path);
        // Existence is tested after any extension was added, so it reflects the returned path.
        return QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
    }
}

}  // namespace
}  // namespace tqui

using namespace tqui;

int MessagePopup(const char* title, const char* message) {
    // In test mode nothing is shown; the title and message are recorded and 0 is returned.
    if (testmode::on()) {
        testmode::record("message", title ? title : "", message ? message : "", 0, "");
        return 0;
    }
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    QMessageBox box(QMessageBox::NoIcon, qstr(title), qstr(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
    return 0;
}

int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec,
                    const char* fileTypeList, const char* title, int buttonLabel,
                    int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, char* pathName, std::size_t pathSize) {
    if (!pathName || pathSize == 0) return UIE_BAD_VALUE;
    std::string chosen;
    int r = selectFile(defaultDirectory, defaultFileSpec, fileTypeList, title, buttonLabel,
                       restrictDirectory, restrictExtension, allowCancel, allowMakeDirectory,
                       &chosen);
    // Only positive results copy a path; any other result is passed back with the buffer
    // untouched.
    if (r <= 0) return r;
    return deliver(chosen, pathName, pathSize, r);
}

int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec,
                    const char* fileTypeList, const char* title, int buttonLabel,
                    int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, char* pathName) {
    // The buffer is taken to hold MAX_PATHNAME_LEN bytes.
    return FileSelectPopup(defaultDirectory, defaultFileSpec, fileTypeList, title, buttonLabel,
                           restrictDirectory, restrictExtension, allowCancel, allowMakeDirectory,
                           pathName, static_cast<std::size_t>(MAX_PATHNAME_LEN));
}

// A string result has no length limit, so this form never reports UIE_BUFFER_TOO_SMALL.
int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec,
                    const char* fileTypeList, const char* title, int buttonLabel,
                    int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, std::string* pathName) {
    if (!pathName) return UIE_BAD_VALUE;
    std::string chosen;
    int r = selectFile(defaultDirectory, defaultFileSpec, fileTypeList, title, buttonLabel,
                       restrictDirectory, restrictExtension, allowCancel, allowMakeDirectory,
                       &chosen);
    if (r > 0) *pathName = chosen;
    return r;
}
