// Several installations, each its own process with its own library, edit
// the same projects at once and sync through one container folder, while
// one of them is killed at random points and started again. Once all is
// quiet they must hold the same notes: every edit a process reported as
// saved is there, edits of different fields all survive, two writes of one
// key resolve to the later one, and nothing is duplicated.
//
// Seeded and replayable: ONDRIX_SIMULATION_SEED picks the run (its seed is
// printed on failure), ONDRIX_SIMULATION_EDITS lengthens it.
//
// A second run injects what a shared folder meets: a record file damaged
// and an asset removed before the others read them, and one installation's
// clock an hour behind while another removes the stores from the cloud and
// sends them again.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include "Modules/Sync/LibraryManager/Services/Sync/CloudKit/CloudKitTestSupport.h"
#include "LibraryManager/Services/Sync/UnreadableRecordsError.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Platform/ChildProcessSupport.h"
#include "Platform/CloudKit/LocalCloudContainer.h"

namespace {

const QString nodeTest = QStringLiteral("CloudSyncSimulationNode.DISABLED_*");
const QString nodeRole = QStringLiteral("cloud-sync-node");
const QStringList projects{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};

const char *const rootVariable = "ONDRIX_SIM_ROOT";
const char *const containerVariable = "ONDRIX_SIM_CONTAINER";
const char *const nameVariable = "ONDRIX_SIM_NAME";
const char *const seedVariable = "ONDRIX_SIM_SEED";
const char *const editsVariable = "ONDRIX_SIM_EDITS";
const char *const modeVariable = "ONDRIX_SIM_MODE";
const char *const clockBehindVariable = "ONDRIX_SIM_CLOCK_BEHIND";   // milliseconds

/// One line on standard output in one write, so a kill never leaves half a line.
void report(const QStringList &fields) {
    const QByteArray bytes = (fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

quint32 settingOr(const char *name, quint32 fallback) {
    bool ok = false;
    const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

/// The complete lines of a node's output, split into fields.
QList<QStringList> lines(const QString &output) {
    QList<QStringList> result;
    const QStringList all = output.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index + 1 < all.size(); ++index)   // the last piece is unfinished
        result.append(all.at(index).split(QLatin1Char('\t')));
    return result;
}

/// One write a node made: reported before it wrote ("WRITE") and, once it
/// was saved, again ("ACK").
struct Write {
    QString node;
    QString kind;    // "WRITE" of a value, "BLOB" of a blob
    QString store;
    QString key;     // or the blob's identifier
    QString value;   // or the blob's content
    bool acknowledged = false;
};

/// What a node held when it was done: each store's values and every
/// device's log, by device name.
struct Holdings {
    QMap<QString, QMap<QString, QString>> values;            // store → key → value
    QMap<QString, QMap<QString, QStringList>> logs;          // store → device → "timestamp key value" in order
    QMap<QString, QMap<QString, QString>> blobs;             // store → blob → content
    [[nodiscard]] bool sameNotes(const Holdings &other) const {
        return values == other.values && logs == other.logs && blobs == other.blobs;
    }
    [[nodiscard]] QString changesOf(const QString &store, const QString &key) const {
        QStringList found;
        const auto devices = logs.value(store);
        for (auto device = devices.cbegin(); device != devices.cend(); ++device)
            for (const QString &change : *device)
                if (change.section(QLatin1Char(' '), 1, 1) == key)
                    found.append(change.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + change.section(QLatin1Char(' '), 2));
        found.sort();
        return found.join(QStringLiteral(", "));
    }
    /// The first thing the two hold differently, for the failure message.
    [[nodiscard]] QString firstDifference(const Holdings &other) const {
        for (const QString &store : QSet<QString>(values.keyBegin(), values.keyEnd()) + QSet<QString>(other.values.keyBegin(), other.values.keyEnd())) {
            const auto mine = values.value(store);
            const auto theirs = other.values.value(store);
            for (auto key = mine.cbegin(); key != mine.cend(); ++key)
                if (theirs.value(key.key()) != *key)
                    return store + QLatin1Char(' ') + key.key() + QStringLiteral(": ") + *key + QStringLiteral(" / ")
                           + theirs.value(key.key()) + QStringLiteral("; changes: ") + changesOf(store, key.key())
                           + QStringLiteral(" / ") + other.changesOf(store, key.key());
            for (auto key = theirs.cbegin(); key != theirs.cend(); ++key)
                if (!mine.contains(key.key()))
                    return store + QLatin1Char(' ') + key.key() + QStringLiteral(": missing / ") + *key;
            if (logs.value(store) != other.logs.value(store))
                return store + QStringLiteral(": the device logs differ");
            if (blobs.value(store) != other.blobs.value(store))
                return store + QStringLiteral(": the blobs differ");
        }
        return {};
    }
};

class Node {
public:
    Node(QString name, QString root, QString container) : m_name(std::move(name)), m_root(std::move(root)), m_container(std::move(container)) {}

    void start(const QString &mode, quint32 seed, int edits) {
        m_output.clear();
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment extra;
        extra.insert(QString::fromLatin1(rootVariable), m_root);
        extra.insert(QString::fromLatin1(containerVariable), m_container);
        extra.insert(QString::fromLatin1(nameVariable), m_name);
        extra.insert(QString::fromLatin1(seedVariable), QString::number(seed));
        extra.insert(QString::fromLatin1(editsVariable), QString::number(edits));
        extra.insert(QString::fromLatin1(modeVariable), mode);
        extra.insert(QString::fromLatin1(clockBehindVariable), QString::number(clockBehind));
        testsupport::startChild(*m_process, nodeTest, nodeRole, extra);
        EXPECT_TRUE(m_process->waitForStarted());
    }
    void read() {
        if (m_process)
            m_output += QString::fromUtf8(m_process->readAll());
    }
    [[nodiscard]] bool isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }
    [[nodiscard]] int acknowledged() const { return int(m_output.count(QStringLiteral("\nACK\t")) + m_output.startsWith(QStringLiteral("ACK\t"))); }
    void kill() {
        m_process->kill();   // SIGKILL: no clean-up of any kind
        finish();
    }
    /// Waits for the process to end and takes in the rest of its output;
    /// returns whether it ended on its own, well.
    bool finish() {
        testsupport::waitUntil([this] {
            read();
            return !isRunning();
        }, std::chrono::minutes(2));
        read();
        collect();
        return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    }

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const QString &root() const { return m_root; }
    [[nodiscard]] const QString &output() const { return m_output; }
    QList<Write> writes;
    QMap<QString, QString> deviceNames;   // device identifier → node name
    Holdings holdings;
    qint64 clockBehind = 0;   // how far this installation's clock is behind
    QStringList passedOver;   // the files this installation was told it passed over

private:
    void collect() {
        Holdings dumped;
        bool sawDump = false;
        for (const QStringList &fields : lines(m_output)) {
            const QString &kind = fields.first();
            if (kind == QStringLiteral("DEVICE") && fields.size() == 3) {
                deviceNames.insert(fields.at(2), fields.at(1));
            } else if ((kind == QStringLiteral("WRITE") || kind == QStringLiteral("BLOB")) && fields.size() == 4) {
                writes.append({m_name, kind, fields.at(1), fields.at(2), fields.at(3), false});
            } else if (kind == QStringLiteral("ACK") && fields.size() == 4) {
                for (auto write = writes.rbegin(); write != writes.rend(); ++write)
                    if (write->store == fields.at(1) && write->key == fields.at(2) && write->value == fields.at(3)) {
                        write->acknowledged = true;
                        break;
                    }
            } else if (kind == QStringLiteral("PASSED") && fields.size() == 3) {
                passedOver.append(fields.at(2));
            } else if (kind == QStringLiteral("VALUE") && fields.size() == 4) {
                sawDump = true;
                dumped.values[fields.at(1)].insert(fields.at(2), fields.at(3));
            } else if (kind == QStringLiteral("HELD") && fields.size() == 4) {
                sawDump = true;
                dumped.blobs[fields.at(1)].insert(fields.at(2), fields.at(3));
            } else if (kind == QStringLiteral("LOG") && fields.size() == 6) {
                sawDump = true;
                dumped.logs[fields.at(1)][fields.at(2)].append(fields.mid(3).join(QLatin1Char(' ')));
            }
        }
        if (sawDump)
            holdings = dumped;
    }

    QString m_name;
    QString m_root;
    QString m_container;
    QString m_output;
    std::unique_ptr<QProcess> m_process;
};

/// Copies the files one container folder has and the other lacks, a file
/// at a time in random order and each under a temporary name first, as a
/// file-sync tool does; `share` of them each time, the rest later.
void carryAcross(const QString &from, const QString &to, std::mt19937 &random, double share) {
    QStringList missing;
    QDirIterator files(from + QStringLiteral("/devices"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(from).relativeFilePath(path);
        if (!QFileInfo::exists(QDir(to).filePath(relative)))
            missing.append(relative);
    }
    std::shuffle(missing.begin(), missing.end(), random);
    std::bernoulli_distribution carry(share);
    for (const QString &relative : std::as_const(missing)) {
        if (!carry(random))
            continue;
        const QString target = QDir(to).filePath(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString temporary = QFileInfo(target).absolutePath() + QStringLiteral("/.~sync-") + QFileInfo(target).fileName();
        QFile::remove(temporary);
        if (QFile::copy(QDir(from).filePath(relative), temporary))
            QFile::rename(temporary, target);
    }
}

class CloudSyncSimulationTests : public ::testing::Test {
protected:
    void SetUp() override {
        seed = settingOr("ONDRIX_SIMULATION_SEED", 20261215);
        edits = int(settingOr("ONDRIX_SIMULATION_EDITS", 24));
        random.seed(seed);
    }

    /// Runs every node once more in turn, syncing only, until all of them
    /// hold the same notes; `between` runs before each node (a copier).
    void quietUntilInStep(std::vector<Node> &nodes, const std::function<void()> &between = {}) {
        for (int round = 0; round < 6; ++round) {
            for (Node &node : nodes) {
                if (between)
                    between();
                node.start(QStringLiteral("sync"), seed, 0);
                ASSERT_TRUE(node.finish()) << node.output().toStdString();
            }
            bool inStep = true;
            for (const Node &node : nodes)
                inStep = inStep && node.holdings.sameNotes(nodes.front().holdings);
            if (inStep)
                return;
        }
    }

    /// Every installation holds the same notes, made of exactly the writes
    /// the nodes made, each once; a key's value is its latest write.
    void expectConverged(const std::vector<Node> &nodes) {
        const Holdings &reference = nodes.front().holdings;
        for (const Node &node : nodes)
            EXPECT_TRUE(node.holdings.sameNotes(reference))
                << node.name().toStdString() << " differs: " << node.holdings.firstDifference(reference).toStdString();

        QMap<QString, QString> names;
        QList<Write> writes;
        QSet<QString> written;   // the projects the nodes wrote to
        QSet<QString> values;
        for (const Node &node : nodes) {
            names.insert(node.deviceNames);
            writes.append(node.writes);
        }
        for (const Write &write : std::as_const(writes)) {
            written.insert(write.store);
            values.insert(write.value);
        }
        // No conflict copies: a store nobody wrote to (the library's own
        // standard stores) holds none of the notes.
        for (auto store = reference.values.cbegin(); store != reference.values.cend(); ++store)
            if (!written.contains(store.key())) {
                for (const QString &value : *store)
                    EXPECT_FALSE(values.contains(value)) << store.key().toStdString() << " holds " << value.toStdString();
            }

        QMap<QString, QMap<QString, std::pair<QString, QString>>> latest;   // store → key → (order, value)
        for (const QString &store : std::as_const(written)) {
            const auto logs = reference.logs.value(store);
            for (auto device = logs.cbegin(); device != logs.cend(); ++device) {
                const QString node = names.value(device.key(), device.key());
                // Each change of the device once, and each one a write the
                // node reported.
                const QSet<QString> distinct(device->cbegin(), device->cend());
                EXPECT_EQ(distinct.size(), device->size())
                    << "a change of " << node.toStdString() << " is duplicated in " << store.toStdString();
                QSet<QString> made;
                for (const Write &write : std::as_const(writes))
                    if (write.node == node && write.store == store && write.kind == QStringLiteral("WRITE"))
                        made.insert(write.key + QLatin1Char(' ') + write.value);
                for (const QString &change : *device) {
                    EXPECT_TRUE(made.contains(change.section(QLatin1Char(' '), 1)))
                        << node.toStdString() << " never wrote " << change.toStdString();
                    const QString order =
                        change.section(QLatin1Char(' '), 0, 0).rightJustified(20, QLatin1Char('0')) + device.key();
                    auto &slot = latest[store][change.section(QLatin1Char(' '), 1, 1)];
                    if (slot.first < order)
                        slot = {order, change.section(QLatin1Char(' '), 2)};
                }
            }
        }
        // A key reads as its latest write by timestamp, then device.
        for (auto store = latest.cbegin(); store != latest.cend(); ++store)
            for (auto key = store->cbegin(); key != store->cend(); ++key)
                EXPECT_EQ(reference.values.value(store.key()).value(key.key()), key->second)
                    << store.key().toStdString() << " " << key.key().toStdString();
        // Every acknowledged write is there.
        for (const Write &write : std::as_const(writes)) {
            if (!write.acknowledged)
                continue;
            bool present = false;
            if (write.kind == QStringLiteral("BLOB")) {
                present = reference.blobs.value(write.store).value(write.key) == write.value;
            } else {
                const auto logs = reference.logs.value(write.store);
                for (auto device = logs.cbegin(); device != logs.cend(); ++device)
                    if (names.value(device.key()) == write.node)
                        for (const QString &change : *device)
                            present = present || change.section(QLatin1Char(' '), 1) == write.key + QLatin1Char(' ') + write.value;
            }
            EXPECT_TRUE(present) << write.node.toStdString() << " saved " << write.key.toStdString() << " = "
                                 << write.value.toStdString() << " in " << write.store.toStdString() << ", now lost";
        }
    }

    quint32 seed = 0;
    int edits = 0;
    std::mt19937 random;
    testsupport::ScratchFolder folder;
};

} // namespace

TEST_F(CloudSyncSimulationTests, ThreeInstallationsEditingWhileOneIsKilledConverge) {
    SCOPED_TRACE(::testing::Message() << "ONDRIX_SIMULATION_SEED=" << seed);
    const QString container = folder.filePath(QStringLiteral("container"));
    std::vector<Node> nodes;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        nodes.emplace_back(name, folder.filePath(name), container);

    for (size_t index = 0; index < nodes.size(); ++index)
        nodes[index].start(QStringLiteral("edit"), seed + quint32(index), edits);
    // One of them is killed twice, each time once it has saved a random
    // number of edits, and started again with the edits it has left.
    Node &victim = nodes[size_t(random() % 3)];
    int left = edits;
    for (int kill = 0; kill < 2; ++kill) {
        const int at = 1 + int(random() % quint32(std::max(1, left / 2)));
        testsupport::waitUntil([&] {
            victim.read();
            return victim.acknowledged() >= at || !victim.isRunning();
        }, std::chrono::minutes(1));
        if (!victim.isRunning())
            break;
        const int done = victim.acknowledged();
        victim.kill();
        left = std::max(1, left - done);
        victim.start(QStringLiteral("edit"), seed + 100 * quint32(kill + 1), left);
    }
    for (Node &node : nodes)
        ASSERT_TRUE(node.finish()) << node.name().toStdString() << ":\n" << node.output().toStdString();

    quietUntilInStep(nodes);
    expectConverged(nodes);
}

TEST_F(CloudSyncSimulationTests, TwoFoldersJoinedByALateCopierConverge) {
    SCOPED_TRACE(::testing::Message() << "ONDRIX_SIMULATION_SEED=" << seed);
    const QString here = folder.filePath(QStringLiteral("here"));
    const QString there = folder.filePath(QStringLiteral("there"));
    std::vector<Node> nodes;
    nodes.emplace_back(QStringLiteral("A"), folder.filePath(QStringLiteral("A")), here);
    nodes.emplace_back(QStringLiteral("B"), folder.filePath(QStringLiteral("B")), there);
    nodes[0].start(QStringLiteral("edit"), seed, edits);
    nodes[1].start(QStringLiteral("edit"), seed + 1, edits);
    // While they edit, the copier carries a part of what is new each time.
    testsupport::waitUntil([&] {
        carryAcross(here, there, random, 0.3);
        carryAcross(there, here, random, 0.3);
        for (Node &node : nodes)
            node.read();
        return !nodes[0].isRunning() && !nodes[1].isRunning();
    }, std::chrono::minutes(2));
    for (Node &node : nodes)
        ASSERT_TRUE(node.finish()) << node.output().toStdString();

    quietUntilInStep(nodes, [&] {
        carryAcross(here, there, random, 1.0);
        carryAcross(there, here, random, 1.0);
    });
    expectConverged(nodes);
}

TEST_F(CloudSyncSimulationTests, ADamagedRecordARemovedAssetAndASkewedClockLoseNoAcknowledgedWrite) {
    SCOPED_TRACE(::testing::Message() << "ONDRIX_SIMULATION_SEED=" << seed);
    const QString container = folder.filePath(QStringLiteral("container"));
    std::vector<Node> nodes;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        nodes.emplace_back(name, folder.filePath(name), container);
    Node &remover = nodes[0];
    Node &skewed = nodes[2];
    skewed.clockBehind = 3'600'000;

    for (size_t index = 0; index < nodes.size(); ++index)
        nodes[index].start(QStringLiteral("edit"), seed + quint32(index), edits / 2);
    for (Node &node : nodes)
        ASSERT_TRUE(node.finish()) << node.name().toStdString() << ":\n" << node.output().toStdString();

    // The stores are removed from the cloud and sent again, as switching
    // services does; the installation whose clock is behind saves into the
    // zones made again.
    remover.start(QStringLiteral("remove"), seed + 10, 0);
    ASSERT_TRUE(remover.finish()) << remover.output().toStdString();
    skewed.start(QStringLiteral("edit"), seed + 20, edits / 2);
    ASSERT_TRUE(skewed.finish()) << skewed.output().toStdString();

    // One installation writes a note and an attachment; before the others
    // read them, a bit flips in the note's record file and the attachment's
    // file goes missing.
    remover.start(QStringLiteral("inject"), seed + 30, 0);
    ASSERT_TRUE(remover.finish()) << remover.output().toStdString();
    const QString device = remover.deviceNames.key(remover.name());
    const QString zone = QDir(container).filePath(QStringLiteral("devices/") + device + QLatin1Char('/') + projects.first());
    QList<QFileInfo> entries = QDir(zone).entryInfoList({QStringLiteral("*.record"), QStringLiteral("*.batch")}, QDir::Files, QDir::Name);
    ASSERT_GE(entries.size(), 2);
    QFile changeSets(entries.at(entries.size() - 2).filePath());   // the change sets, before the attachment's record
    ASSERT_TRUE(changeSets.open(QIODevice::ReadWrite));
    QByteArray bytes = changeSets.readAll();
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x04);
    changeSets.seek(0);
    changeSets.write(bytes);
    changeSets.close();
    QDirIterator assets(zone + QStringLiteral("/assets"), QDir::Files);
    QFileInfo newestAsset;
    while (assets.hasNext()) {
        const QFileInfo asset(assets.next());
        if (!newestAsset.exists() || asset.lastModified() > newestAsset.lastModified())
            newestAsset = asset;
    }
    ASSERT_TRUE(newestAsset.exists());
    ASSERT_TRUE(QFile::remove(newestAsset.filePath()));

    quietUntilInStep(nodes);
    expectConverged(nodes);
    // The others were told once of the damaged file (the writer was not: it
    // wrote it again), and the note and the attachment reached them anyway.
    const QString damaged = QDir(container).relativeFilePath(changeSets.fileName());
    for (const Node &node : nodes)
        EXPECT_EQ(node.passedOver.count(damaged), &node == &remover ? 0 : 1) << node.name().toStdString();
}

// -- The node: one installation in its own process ---------------------------

namespace {

/// A value this node writes: unique, so the parent can tell each write apart.
QString writtenValue(const QString &name, quint32 seed, int step) {
    return QStringLiteral("%1-%2-%3").arg(name).arg(seed).arg(step);
}

void dump(cloudtests::CloudKitInstallation &installation, const QString &ownDevice) {
    QStringList stores = QStringList(installation.stores().storeIdentifiers().values());
    stores.sort();
    for (const QString &identifier : std::as_const(stores)) {
        const auto store = installation.stores().store(identifier, true);
        store->syncNow();
        for (const orvex::ChangeRecord &record : store->fetchMostRecentChangesMatchingKeyPrefix(QString()))
            report({QStringLiteral("VALUE"), identifier, record.key(), record.propertyList().toString()});
        QStringList devices = store->foreignDeviceIdentifiers();
        devices.append(ownDevice);
        for (const QString &device : std::as_const(devices))
            for (const orvex::ChangeRecord &record : store->fetchChangesForDeviceIdentifier(device, 0))
                report({QStringLiteral("LOG"), identifier, device, QString::number(record.timestamp()), record.key(),
                        record.propertyList().toString()});
        store->enumerateBlobIdentifiers([&](const QString &blob) {
            report({QStringLiteral("HELD"), identifier, blob, QString::fromUtf8(store->blobDataAtPath(blob))});
        });
    }
}

} // namespace

TEST(CloudSyncSimulationNode, DISABLED_EditsAndSyncs) {
    if (!testsupport::isChild(nodeRole))
        GTEST_SKIP() << "runs only as a node of the cloud sync simulation";
    const QString name = qEnvironmentVariable(nameVariable);
    const QString container = qEnvironmentVariable(containerVariable);
    const quint32 seed = settingOr(seedVariable, 1);
    const int edits = int(settingOr(editsVariable, 0));
    const qint64 behind = qEnvironmentVariable(clockBehindVariable).toLongLong();
    const QString mode = qEnvironmentVariable(modeVariable);
    const QString root = qEnvironmentVariable(rootVariable);
    cloudtests::CloudKitInstallation installation(root, [&container, behind, &root](const QString &device) {
        return std::make_shared<platform::LocalCloudContainer>(
            container, device, [behind] { return QDateTime::currentMSecsSinceEpoch() - behind; },
            root + QStringLiteral("/container-") + device);
    });
    const QString device = installation.manager->currentDeviceIdentifier();
    report({QStringLiteral("DEVICE"), name, device});

    std::mt19937 random(seed);
    const auto write = [&](const QString &store, const QVariantMap &values) {
        for (auto entry = values.cbegin(); entry != values.cend(); ++entry)
            report({QStringLiteral("WRITE"), store, entry.key(), entry.value().toString()});
        installation.write(store, values);
        for (auto entry = values.cbegin(); entry != values.cend(); ++entry)
            report({QStringLiteral("ACK"), store, entry.key(), entry.value().toString()});
    };
    const auto expectNoError = [](const platform::ErrorPointer &error) {
        EXPECT_EQ(error, nullptr) << (error ? error->description().toStdString() : "");
    };
    const auto sync = [&](const QString &store) {
        if (!installation.stores().storeExists(store))
            return;
        const platform::ErrorPointer error = installation.sync(installation.stores().store(store, true));
        // Records passed over as unreadable are told through a sync's
        // completion, which is no failure of the sync.
        if (const auto *passedOver = dynamic_cast<const ondrix::UnreadableRecordsError *>(error.get())) {
            for (const ondrix::UnreadableRecordsError::Record &record : passedOver->records())
                report({QStringLiteral("PASSED"), record.zone, record.file});
            return;
        }
        EXPECT_EQ(error, nullptr) << store.toStdString() << ": " << (error ? error->description().toStdString() : "");
    };

    if (mode == QStringLiteral("remove")) {
        expectNoError(installation.download());
        expectNoError(cloudtests::await([&](auto done) { installation.service->removeAllStoresFromCloud(done); }));
    } else if (mode == QStringLiteral("inject")) {
        const QString store = projects.first();
        const QString value = writtenValue(name, seed, 0);
        write(store, {{QStringLiteral("Section:N-%1:title").arg(value), value}});
        const QString source = installation.manager->privateRoot().toLocalFile() + QStringLiteral("/blob-source");
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(value.toUtf8());
        file.close();
        report({QStringLiteral("BLOB"), store, QStringLiteral("B-") + value, value});
        installation.stores().store(store, true)->writeBlobFromPath(source, QStringLiteral("B-") + value);
        report({QStringLiteral("ACK"), store, QStringLiteral("B-") + value, value});
    }

    QStringList inserted;   // "store note" of the notes this life inserted
    for (int step = 0; step < edits; ++step) {
        const QString value = writtenValue(name, seed, step);
        const QString store = projects.at(qsizetype(random() % quint32(projects.size())));
        switch (random() % 6) {
        case 0: {   // a new note
            const QString note = QStringLiteral("N-") + value;
            write(store, {{QStringLiteral("Section:%1:title").arg(note), value},
                          {QStringLiteral("Paragraph:%1-p:text").arg(note), value}});
            inserted.append(store + QLatin1Char(' ') + note);
            break;
        }
        case 1:   // the paragraph every node edits
            write(store, {{QStringLiteral("Paragraph:SHARED:text"), value}});
            break;
        case 2:   // a paragraph only this node edits
            write(store, {{QStringLiteral("Paragraph:%1:text").arg(name), value}});
            break;
        case 3:   // deletes a note it made
        case 4: { // moves a note it made into another project
            if (inserted.isEmpty()) {
                write(store, {{QStringLiteral("Section:%1:title").arg(name), value}});
                break;
            }
            const QStringList picked = inserted.takeAt(qsizetype(random() % quint32(inserted.size()))).split(QLatin1Char(' '));
            write(picked.at(0), {{QStringLiteral("Section:%1:isDeleted").arg(picked.at(1)), value}});
            if (store != picked.at(0) && random() % 2 == 0)
                write(store, {{QStringLiteral("Section:%1:title").arg(picked.at(1)), value}});
            break;
        }
        case 5: {   // an attachment's file
            const QString source = installation.manager->privateRoot().toLocalFile() + QStringLiteral("/blob-source");
            QFile file(source);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(value.toUtf8());
            file.close();
            const QString blob = QStringLiteral("B-") + value;
            report({QStringLiteral("BLOB"), store, blob, value});
            if (!installation.stores().storeExists(store))
                write(store, {{QStringLiteral("Section:%1-blob:title").arg(name), value}});
            installation.stores().store(store, true)->writeBlobFromPath(source, blob);
            report({QStringLiteral("ACK"), store, blob, value});
            break;
        }
        }
        if (random() % 3 == 0)
            sync(store);
        if (random() % 4 == 0) {
            expectNoError(installation.download());
        }
    }

    // Syncing: bring in what others made, send every store, bring in again.
    expectNoError(installation.download());
    QStringList stores = QStringList(installation.stores().storeIdentifiers().values());
    stores.sort();
    for (const QString &store : std::as_const(stores))
        sync(store);
    expectNoError(installation.download());
    if (mode == QStringLiteral("sync"))
        dump(installation, device);
}
