/*
 * Gathers the shell's helpers: where the resources and per-user data lie, bitmap font sizes
 * applied down a widget tree, texts fitted to pixel widths, and the binding of every MemProxy in
 * an object tree to a controller factory or to a bank, template or knob index. The binding helpers
 * all go through visitProxies, so proxies held by objects that are not widgets are reached too.
 * ShellDialogs keeps one function per kind of request in a function-local static; while one is
 * set, message, fileName and drag hand the request to it instead of opening a system window or
 * running the platform's drag loop.
 */
#include "EditorShell.h"

#include "EditorMainWindow.h"
#include "MemController.h"
#include "MemProxy.h"

#include <QCoreApplication>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QStandardPaths>
#include <QWidget>

#include <cstdio>
#include <mutex>

namespace {

// A function-local static: it is built at its first call, so a test may set it before any other
// static of the program exists. It stays an empty function until set.
ShellDialogs::MessageAnswer& messageAnswer()
{
    static ShellDialogs::MessageAnswer answer;
    return answer;
}

ShellDialogs::FileAnswer& fileAnswer()
{
    static ShellDialogs::FileAnswer answer;
    return answer;
}

ShellDialogs::DragRun& dragRun()
{
    static ShellDialogs::DragRun run;
    return run;
}

QDir resourcesDirectory()
{
    // A non-empty variable wins. Otherwise the folder is ../share/knobwright from the executable's
    // folder, so <prefix>/bin gives <prefix>/bin/../share/knobwright.
    const QString configured = qEnvironmentVariable(kResourceDirVariable);
    if (!configured.isEmpty()) {
        return QDir(configured);
    }
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/knobwright"));
}

// Walks the tree parent first, children in child order, over every object.
template <typename Visit> void visitProxies(QObject* object, const Visit& visit)
{
    if (object == nullptr) {
        return;
    }
    // Only MemProxy objects are visited; every other object is just descended through.
    if (auto* proxy = dynamic_cast<MemProxy*>(object)) {
        visit(proxy);
    }
    // The loop runs over a local copy of the child list, not over the object's own list.
    const QObjectList children = object->children();
    for (QObject* child : children) {
        visitProxies(child, visit);
    }
}

void assignClass(QObject* root, int index, int kind)
{
    // The kind is 0 for a bank, 1 for a template and 2 for a knob, as assignBank, assignTemplate
    // and assignController pass it.
    visitProxies(root, [index, kind](MemProxy* proxy) { proxy->assignClassMemAPI(index, kind); });
}

} // namespace

QDir getAppDataDirectory()
{
    // The user's data location stands in for the home folder's application-support folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + UserFolderPath);
}

QDir getInitialDirectory()
{
    return QDir(resourcesDirectory().absolutePath());
}

QDir getExecuteDirectory()
{
    return getInitialDirectory();
}

void adjustFont(QWidget* widget)
{
    if (widget == nullptr) {
        return;
    }
    // Only a widget whose font was set on it gets the fixed sizes; a widget without one takes its
    // parent's font when that parent set its own.
    if (widget->testAttribute(Qt::WA_SetFont)) {
        QFont font = widget->font();
        font.setStyleHint(QFont::AnyStyle, QFont::NoAntialias);
        // Whatever hinting the system's font settings ask for: stems on whole pixels keep 8- and 10-pixel
        // glyphs drawn without antialiasing apart.
        font.setHintingPreference(QFont::PreferVerticalHinting);
        if (font.family() == QLatin1String("Telvor EBM 8")) {
            font.setPixelSize(8);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
            widget->setFont(font);
        } else if (font.family() == QLatin1String("Telvor EBM 10")) {
            font.setPixelSize(10);
            widget->setFont(font);
        }
    } else if (QWidget* parent = widget->parentWidget(); parent != nullptr && parent->testAttribute(Qt::WA_SetFont)) {
        widget->setFont(parent->font());
    }
    const QObjectList children = widget->children();
    for (QObject* child : children) {
        if (child->isWidgetType()) {
            adjustFont(static_cast<QWidget*>(child));
        }
    }
}

QString trimText(const QWidget* widget, const QString& text, int width)
{
    const QFontMetrics metrics(widget->font());
    // A text that already fits comes back unchanged, without TrimLabel.
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    QString shortened = text;
    while (!shortened.isEmpty()) {
        shortened.chop(1);
        // Characters go one at a time from the end until text plus TrimLabel fits. When nothing
        // fits, the result is TrimLabel alone.
        if (shortened.isEmpty() || metrics.horizontalAdvance(shortened + TrimLabel) <= width) {
            break;
        }
    }
    return shortened + TrimLabel;
}

QString padWithBlanks(QString text, const QFontMetrics& metrics, int width)
{
    int current = metrics.horizontalAdvance(text);
    for (;;) {
        // With width 50, a text of 40 pixels and a 4-pixel blank: 44 and 48 are kept, 52 exceeds
        // 50, so two blanks are added.
        const int padded = metrics.horizontalAdvance(text + QLatin1Char(' '));
        if (padded > width || padded <= current) {
            return text;
        }
        text += QLatin1Char(' ');
        current = padded;
    }
}

void createMemProxyController(MemControllerFactory* factory, QObject* root)
{
    // For each proxy, initializeMemAPI runs before assignMemAPI, and a parent is done before its
    // children.
    visitProxies(root, [factory](MemProxy* proxy) {
        proxy->initializeMemAPI(factory);
        proxy->assignMemAPI();
    });
}

void assignBank(QObject* root, int index)
{
    assignClass(root, index, 0);
}

void assignTemplate(QObject* root, int index)
{
    assignClass(root, index, 1);
}

void assignController(QObject* root, int index)
{
    assignClass(root, index, 2);
}

void doNotOutputMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Everything stays quiet but the message after which Qt ends the program: without it, a start that cannot
    // be made would end with no word. Its own text says only that no platform plugin could be started; why
    // (no display to open a window on, say) the platform plugin said just before, and that goes with it.
    static std::mutex mutex;
    static QString platformReason;
    // Qt may call the handler from any thread, and platformReason is shared, so every call runs
    // under the mutex.
    std::lock_guard<std::mutex> lock(mutex);
    if (type != QtFatalMsg) {
        // Only warnings and worse from the qt.qpa categories are kept, and each replaces the one
        // before, so the last reason said before the fatal message goes with it.
        if (type != QtDebugMsg && type != QtInfoMsg && context.category &&
            QLatin1String(context.category).startsWith(QLatin1String("qt.qpa")))
            platformReason = message.simplified();
        return;
    }
    // A remembered reason R and a fatal text T print as "knobwright: R. T"; with no reason, only T
    // follows the prefix.
    const QString reason = platformReason.isEmpty() ? QString() : platformReason + QStringLiteral(". ");
    std::fprintf(stderr, "knobwright: %s%s\n", qUtf8Printable(reason), qUtf8Printable(message.simplified()));
    std::fflush(stderr);
}

QMessageBox::StandardButton ShellDialogs::message(const MessageRequest& request)
{
    // Setting an empty function brings back the real boxes, because only a set function is called.
    if (messageAnswer()) {
        return messageAnswer()(request);
    }
    QMessageBox box(request.icon, request.title, request.text, request.buttons);
    box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString ShellDialogs::fileName(const FileRequest& request)
{
    if (fileAnswer()) {
        return fileAnswer()(request);
    }
    if (request.save) {
        // The one save dialog, the bank's Save As, asks about an existing file itself.
        return QFileDialog::getSaveFileName(nullptr, request.caption, request.folder, request.filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    return QFileDialog::getOpenFileName(nullptr, request.caption, request.folder, request.filter);
}

Qt::DropAction ShellDialogs::drag(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction)
{
    if (dragRun()) {
        return dragRun()(drag, supported, defaultAction);
    }
    return drag->exec(supported, defaultAction);
}

void ShellDialogs::setMessageAnswer(MessageAnswer answer)
{
    messageAnswer() = std::move(answer);
}

void ShellDialogs::setFileAnswer(FileAnswer answer)
{
    fileAnswer() = std::move(answer);
}

void ShellDialogs::setDragRun(DragRun run)
{
    dragRun() = std::move(run);
}

QString searchHelpFile(const QString& localization, const QDir& resources, const QString& fileName)
{
    // An empty language gives the empty text instead of a search in the resources folder's top
    // level.
    if (localization.isEmpty()) {
        return QString();
    }
    const QFileInfo file(resources.filePath(localization + QLatin1Char('/') + fileName));
    // Only a regular file counts: a folder of that name also gives the empty text.
    return file.isFile() ? file.absoluteFilePath() : QString();
}
