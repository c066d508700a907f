#include "fuzz/FuzzTargets.h"

#include "common/messaging/IPCMessage.h"
#include "common/transfer/FileTransferData.h"
#include "common/webservice/QuellonEventsXMLParser.h"
#include "common/webservice/QuellonEventsXMLParserDelegate.h"
#include "common/webservice/ScriptController.h"
#include "engine/parsing/QLSYNCParser.h"
#include "fuzz/MonitorTargets.h"
#include "fuzz/ReaderTargets.h"
#include "fuzz/RecordTargets.h"
#include "fuzz/StandInTargets.h"
#include "platform/ImageMetadataReader.h"
#include "platform/KeyedArchive.h"
#include "platform/MessageFraming.h"
#include "platform/PropertyList.h"

#include <QBuffer>

namespace FuzzTargets {
namespace {

// Takes whatever the parser reports and keeps nothing.
class DiscardingParserDelegate : public QuellonEventsXMLParserDelegate
{
public:
    // Both callbacks are empty, so the parser runs over the whole input without anything being
    // kept or acted on.
    void parsedData(const QVariantMap &) override {}
    void parseError(const QString &, const QByteArray &) override {}
};

void propertyList(const QByteArray &bytes) { PropertyList::fromData(bytes); }

void keyedArchive(const QByteArray &bytes) { KeyedArchive::decode(bytes); }

// A frame as the listener reads it, then its body as the messaging module decodes it.
void message(const QByteArray &bytes)
{
    // No announced length, or one over kMaxMessageBytes, stops before decoding, as the listener
    // would. A body shorter than announced is still decoded, because mid stops at the end of the
    // bytes.
    const auto length = MessageFraming::announcedLength(bytes);
    if (!length || *length > MessageFraming::kMaxMessageBytes)
        return;
    QString reason;
    // The failure reason is filled in but ignored; only the decoding itself is exercised.
    IPCMessage::decode(bytes.mid(MessageFraming::kHeaderBytes, *length), &reason);
}

// Every line of the text, read as each output type and as an element line.
void engineLine(const QByteArray &bytes)
{
    // Invalid UTF-8 turns into replacement characters here. A trailing newline adds an empty last
    // line, which is parsed too.
    for (const QString &line : QString::fromUtf8(bytes).split('\n')) {
        // Tries output types 0 through 10, eleven parses per line, each into a fresh record so
        // that nothing left by one type reaches the next.
        for (int type = 0; type <= 10; ++type) {
            FileTransferData record;
            QLSYNCParser::ParseLineStr(line, record, type);
        }
    }
}

void webReply(const QByteArray &bytes)
{
    QString error;
    // The same bytes go through each reply parser in turn. The masking step gets them as text.
    ScriptController::parsedDataForUser(bytes, &error);
    ScriptController::parsedJSONArray(bytes);
    ScriptController::withSecretsMasked(QString::fromUtf8(bytes));
    // The delegate is declared before the parser, so it is destroyed after it and outlives every
    // callback the parser might make.
    DiscardingParserDelegate delegate;
    QuellonEventsXMLParser parser;
    parser.setDelegate(&delegate);
    parser.parseXMLFile(bytes);
}

// An image file's bytes, as the metadata of a backed-up image is read.
void imageMetadata(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Opening comes after setData, since QBuffer ignores setData while the buffer is open.
    buffer.open(QIODevice::ReadOnly);
    ImageMetadataReader::read(buffer);
}

}  // namespace

const QList<Target> &all()
{
    // Built once, on the first call. Each name is also the target's corpus folder and must match
    // fuzz/targets.txt, in the same order, so a new target needs an entry there too.
    static const QList<Target> targets{
        {QStringLiteral("property_list"), propertyList},
        {QStringLiteral("keyed_archive"), keyedArchive},
        {QStringLiteral("message"), message},
        {QStringLiteral("engine_line"), engineLine},
        {QStringLiteral("web_reply"), webReply},
        {QStringLiteral("image_metadata"), imageMetadata},
        {QStringLiteral("session_log"), ReaderTargets::sessionLog},
        {QStringLiteral("account_reply"), ReaderTargets::accountReply},
        {QStringLiteral("engine_output"), ReaderTargets::engineOutput},
        {QStringLiteral("plist_values"), ReaderTargets::plistValues},
        {QStringLiteral("monitor_message"), MonitorTargets::monitorMessage},
        {QStringLiteral("monitor_schedules"), MonitorTargets::monitorSchedules},
        {QStringLiteral("version_reply"), MonitorTargets::versionReply},
        {QStringLiteral("daemon_schedules"), StandInTargets::daemonSchedules},
        {QStringLiteral("daemon_control"), StandInTargets::daemonControl},
        {QStringLiteral("engine_markers"), StandInTargets::engineMarkers},
        {QStringLiteral("engine_lists"), StandInTargets::engineLists},
        {QStringLiteral("preference_records"), RecordTargets::preferenceRecords},
        {QStringLiteral("quota_record"), RecordTargets::quotaRecord},
        {QStringLiteral("rename_intent"), RecordTargets::renameIntent},
        {QStringLiteral("uninstaller_receipt"), RecordTargets::uninstallerReceipt},
        {QStringLiteral("daemon_running"), StandInTargets::daemonRunning},
        {QStringLiteral("engine_control"), StandInTargets::engineControl},
        {QStringLiteral("claim_journal"), StandInTargets::claimJournal},
    };
    return targets;
}

}  // namespace FuzzTargets
