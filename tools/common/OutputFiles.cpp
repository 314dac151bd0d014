/*
 * Writes the tools' outputs all or nothing: each output is declared, checked before any work,
 * written into a hidden temporary file beside its target, and published by renaming. check()
 * creates missing folders, resolves identities and proves each folder writable with a probe file;
 * write() leaves a flushed temporary per output; publish() keeps every replaced file reachable
 * under a backup name, renames the temporaries into place and, when one fails, undoes the steps
 * already done. Every temporary, backup link and created folder stays in the interrupt table while
 * it exists, and the destructor removes whatever was not published. The mutex orders write()'s
 * bookkeeping against publishing, since writes may come from several threads.
 */
#include "OutputFiles.h"

#include "InterruptCleanup.h"
#include "persistence/DurableFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tools
{
namespace
{
    // Together with a leading dot, this suffix is what isTemporaryFileName recognises.
    const juce::String temporarySuffix = ".vesk-partial";

    juce::String quoted (const juce::File& file) { return "\"" + file.getFullPathName() + "\""; }

    // Turns an errno value into readable text for the messages.
    juce::String errorText (int error) { return juce::String (std::generic_category().message (error)); }

    // A temporary file and its interrupt-table entry; -1 means it is not entered, or no longer
    // exists.
    struct Temporary
    {
        juce::File file;
        int entry = -1;
    };

    // An empty file beside `target` under a fresh hidden name, entered for removal on an
    // interrupt before it exists, so that no moment leaves it unaccounted for.
    juce::Result createTemporaryBeside (const juce::File& target, Temporary& temporary)
    {
        // One generator per thread, seeded once, so concurrent write() calls never share one.
        thread_local std::mt19937 random { std::random_device {}() };
        // The hidden name adds 23 bytes to the target's (a dot, a dot, eight digits, the suffix).
        const auto stem = "." + shortenedToBytes (target.getFileName(), longestFileNameBytes - 23) + ".";
        for (int attempt = 0; attempt < 64; ++attempt)
        {
            // Padding keeps the random part at exactly eight hex digits, so the length computed
            // above holds.
            const auto candidate = target.getSiblingFile (stem + juce::String::toHexString ((int) random()).paddedLeft ('0', 8) + temporarySuffix);
            const auto path = candidate.getFullPathName();
            // Entered before the file is created; an interrupt before open only unlinks a path
            // that is not there.
            const auto entry = interrupts::remember (path.toRawUTF8());
            if (entry < 0)
                return juce::Result::fail ("cannot write " + quoted (target) + ": too many files at once");

            // O_EXCL refuses an existing file instead of taking it over; EEXIST leads to another
            // random name, up to 64 tries.
            const int descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor >= 0)
            {
                ::close (descriptor);
                temporary = { candidate, entry };
                return juce::Result::ok();
            }
            const auto error = errno;
            interrupts::forget (entry);
            // Any other error, such as a read-only folder, will not change with another name.
            if (error != EEXIST)
                return juce::Result::fail ("cannot write " + quoted (target) + ": no file can be created in "
                                           + quoted (target.getParentDirectory()) + " (" + errorText (error) + ")");
        }
        return juce::Result::fail ("cannot write " + quoted (target) + ": no free temporary name beside it");
    }

    // Resetting the entry to -1 makes a second call for the same file do nothing.
    void removeTemporary (const juce::File& file, int& entry)
    {
        if (entry < 0)
            return;
        ::unlink (file.getFullPathName().toRawUTF8());
        interrupts::forget (entry);
        entry = -1;
    }

    // The durable library's stream, made to report its outcome also when a writer that took
    // it deletes it: the data reaches the disk, and the file is closed, when the stream goes.
    class CheckedFileStream : public juce::OutputStream
    {
    public:
        // A stream that could not be opened reports it here, before any write.
        CheckedFileStream (const juce::File& file, std::shared_ptr<juce::Result> result)
            : stream (file), outcome (std::move (result))
        {
            note (stream.getStatus());
        }

        // finish() runs however the stream ends, also when a writer that took it deletes it, and
        // its outcome is kept.
        ~CheckedFileStream() override { note (stream.finish()); }

        void flush() override
        {
            stream.flush();
            note (stream.getStatus());
        }

        bool write (const void* data, size_t size) override
        {
            const bool written = stream.write (data, size);
            note (stream.getStatus());
            return written;
        }

        bool setPosition (juce::int64 position) override
        {
            const bool moved = stream.setPosition (position);
            note (stream.getStatus());
            return moved;
        }

        juce::int64 getPosition() override { return stream.getPosition(); }

    private:
        // Only the first failure is kept: it names the cause, and later ones would hide it.
        void note (const juce::Result& status)
        {
            if (status.failed() && outcome->wasOk())
                *outcome = status;
        }

        durableFile::TemporaryFileStream stream;
        // Shared with write(), which reads it after the stream is gone.
        std::shared_ptr<juce::Result> outcome;
    };
} // namespace

// Example: "aé" with maxBytes 2 gives "a", because "é" takes two bytes and would make three.
juce::String shortenedToBytes (const juce::String& text, size_t maxBytes)
{
    size_t bytes = 0;
    auto end = text.getCharPointer();
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        // `end` moves only after a whole character fits, so the cut never falls inside a
        // character.
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (p.getAndAdvance());
        if (bytes > maxBytes)
            break;
        end = p;
    }
    return juce::String (text.getCharPointer(), end);
}

bool isTemporaryFileName (const juce::String& name)
{
    return name.startsWithChar ('.') && name.endsWith (temporarySuffix);
}

OutputFiles::~OutputFiles()
{
    // Temporaries go first; folders are rmdir'd in the reverse of their creation, innermost first,
    // and rmdir leaves any folder that holds a published file.
    for (auto& output : outputs)
        removeTemporary (output.temporary, output.temporaryEntry);
    for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it)
    {
        ::rmdir (it->first.getFullPathName().toRawUTF8()); // only when nothing was published there
        interrupts::forget (it->second);
    }
}

void OutputFiles::addInput (const juce::File& file)
{
    inputs.push_back (identify (file));
}

void OutputFiles::addOutput (const juce::File& target, const juce::String& option)
{
    // Outputs declared after check() created folders would have no identity or folder check.
    jassert (createdFolders.empty()); // every output is known before check()
    Output output;
    output.declared = target;
    output.option = option;
    outputs.push_back (output);
}

void OutputFiles::addFolder (const juce::File& folder, const juce::String& option)
{
    folders.emplace_back (folder, option);
}

juce::Result OutputFiles::check (const InputReplacement& replacement)
{
    for (const auto& [folder, option] : folders)
    {
        if (folder.existsAsFile())
            return juce::Result::fail ("cannot write into " + quoted (folder) + ": it is a file, not a folder");

        // Each missing level is entered for removal, so that an interrupted or failed command
        // leaves no empty folder either.
        juce::Array<juce::File> missing;
        // Climbs until an existing folder or the root, whose parent is itself; inserting at the
        // front orders the levels outermost first. With /a existing, /a/b/c gives /a/b, then
        // /a/b/c.
        for (auto level = folder; ! level.isDirectory() && level != level.getParentDirectory(); level = level.getParentDirectory())
            missing.insert (0, level);
        for (const auto& level : missing)
        {
            // Entered before mkdir so an interrupt right after creation removes it; levels already
            // made stay in createdFolders for the destructor.
            const auto entry = interrupts::remember (level.getFullPathName().toRawUTF8(), true);
            if (::mkdir (level.getFullPathName().toRawUTF8(), 0777) != 0)
            {
                const auto error = errno;
                interrupts::forget (entry);
                return juce::Result::fail ("cannot create the folder " + quoted (level) + " for " + option + ": " + errorText (error));
            }
            createdFolders.emplace_back (level, entry);
        }
    }

    // Resolved only after the folders exist, so new outputs inside them get their folder's real
    // path.
    for (auto& output : outputs)
        output.identity = identify (output.declared);

    juce::Array<juce::File> triedFolders;
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        auto& output = outputs[i];
        const auto& target = output.identity.resolved;
        const auto folder = target.getParentDirectory();
        const auto name = quoted (output.declared);

        if (! folder.isDirectory())
            return juce::Result::fail ("cannot write " + name + ": the folder " + quoted (folder) + " does not exist");

        const auto nameBytes = target.getFileName().getNumBytesAsUTF8();
        // The folder's file system is asked for its own limit; when it gives none (zero or -1),
        // 255 bytes is used, and the smaller of the two wins.
        const auto folderLimit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
        const auto limit = folderLimit > 0 ? std::min ((size_t) folderLimit, longestFileNameBytes) : longestFileNameBytes;
        if (nameBytes > limit)
            return juce::Result::fail ("cannot write " + name + ": its name is " + juce::String ((juce::int64) nameBytes)
                                       + " bytes long in UTF-8, and a file name in " + quoted (folder) + " holds at most "
                                       + juce::String ((juce::int64) limit) + " bytes; choose a shorter name");
        if (target.isDirectory())
            return juce::Result::fail ("cannot write " + name + ": it is a folder");

        struct stat info {};
        // Checked only when the output exists, e.g. a device such as /dev/null, which cannot be
        // replaced by a rename.
        if (output.identity.exists && ::stat (target.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
            return juce::Result::fail ("cannot write " + name + ": it is a device or another special file, not a regular file");

        // Each output is compared with the earlier ones only, so every pair is tested once and the
        // message names the first one declared.
        for (size_t j = 0; j < i; ++j)
            if (outputs[j].identity.collidesWith (output.identity))
                return juce::Result::fail (outputs[j].option + " " + quoted (outputs[j].declared) + " and " + output.option + " " + name
                                           + " name the same file (names that differ only in letter case are one file on FAT"
                                             " and exFAT drives)");

        for (const auto& input : inputs)
            if (input.collidesWith (output.identity))
            {
                // Without the replacement option the command stops here; with it, the output is
                // marked so publish() moves it last.
                if (! replacement.given)
                    return juce::Result::fail (output.option + " " + name + " is also an input of this command: "
                                               + (replacement.option.isEmpty() ? juce::String ("choose another file")
                                                                               : "to replace it, add " + replacement.option));
                output.replacesInput = true;
            }

        // One probe per folder: a temporary file is created and removed at once, proving that
        // files can be made there before any work.
        if (! triedFolders.contains (folder))
        {
            Temporary probe;
            if (auto created = createTemporaryBeside (target, probe); created.failed())
                return created;
            removeTemporary (probe.file, probe.entry);
            triedFolders.add (folder);
        }
    }
    return juce::Result::ok();
}

OutputFiles::Output* OutputFiles::find (const juce::File& target)
{
    for (auto& output : outputs)
        if (output.declared == target)
            return &output;
    jassertfalse; // every output is declared before it is written
    return nullptr;
}

juce::Result OutputFiles::write (const juce::File& target, const ContentWriter& writeContent)
{
    // Null only for a target never declared with addOutput.
    auto* output = find (target);
    if (output == nullptr)
        return juce::Result::fail ("cannot write " + quoted (target) + ": it was not checked");

    const auto& resolved = output->identity.resolved;
    Temporary temporary;
    // The temporary goes beside the resolved target, so the final rename stays inside one folder
    // and one file system.
    if (auto created = createTemporaryBeside (resolved, temporary); created.failed())
        return created;

    auto result = juce::Result::ok();
    auto outcome = std::make_shared<juce::Result> (juce::Result::ok());
    {
        // The writer gets the pointer and may take the stream; at the closing brace whichever
        // still holds it destroys it, which finishes the file.
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<CheckedFileStream> (temporary.file, outcome);
        // A stream that failed to open is not handed to the writer.
        if (outcome->wasOk())
            result = writeContent (stream);
    } // the stream, or the writer that took it, finishes the file and flushes it to disk here
    // The writer's own failure comes first; otherwise any failure the stream noted decides.
    if (result.wasOk())
        result = *outcome;

    // The published file keeps the permissions of the one it replaces.
    if (result.wasOk())
        result = durableFile::keepPermissions (temporary.file, resolved);

    // The failed temporary is removed; an earlier successful write of this output stays waiting.
    if (result.failed())
    {
        removeTemporary (temporary.file, temporary.entry);
        return juce::Result::fail ("cannot write " + quoted (target) + ": " + result.getErrorMessage());
    }

    // Several threads may write different outputs, and publish() reads the same fields under this
    // lock.
    const std::lock_guard<std::mutex> guard (lock);
    removeTemporary (output->temporary, output->temporaryEntry); // written twice: the later one counts
    output->temporary = temporary.file;
    output->temporaryEntry = temporary.entry;
    return juce::Result::ok();
}

juce::Result OutputFiles::publish()
{
    std::vector<Output*> all;
    for (auto& output : outputs)
        all.push_back (&output);
    return publish (all);
}

juce::Result OutputFiles::publish (const juce::File& target)
{
    if (auto* output = find (target))
        return publish (std::vector<Output*> { output });
    return juce::Result::fail ("cannot publish " + quoted (target) + ": it was not checked");
}

juce::Result OutputFiles::publish (std::vector<Output*> selected)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Outputs never written, or already published by publish(target), have entry -1 and are
    // skipped.
    selected.erase (std::remove_if (selected.begin(), selected.end(), [] (const Output* o) { return o->temporaryEntry < 0; }), selected.end());
    // Outputs that replace an input move last, each group in declared order, so an input is
    // replaced only after every other output is in place.
    std::stable_partition (selected.begin(), selected.end(), [] (const Output* o) { return ! o->replacesInput; });

    struct Step
    {
        Output* output;
        juce::File backup; // the file it replaces, under a second name, to put it back
        int backupEntry = -1; // a link's entry, removed on an interrupt; a moved file has none
    };
    std::vector<Step> done;
    auto result = juce::Result::ok();

    // Puts the replaced file back under its own name, or removes a file that replaced none.
    const auto undo = [] (Step& step)
    {
        // Returns empty text on success; when the backup cannot be renamed back, the message tells
        // the user where the earlier file now is.
        const auto target = step.output->identity.resolved.getFullPathName();
        if (step.backup == juce::File())
            ::unlink (target.toRawUTF8());
        else if (::rename (step.backup.getFullPathName().toRawUTF8(), target.toRawUTF8()) != 0)
            return juce::String ("; the earlier file is kept as " + quoted (step.backup) + " (" + errorText (errno) + ")");
        interrupts::forget (step.backupEntry);
        return juce::String();
    };

    // Returns false without running the steps when an interrupt is already ending the process.
    const auto published = interrupts::whileHoldingInterrupts ([&]
    {
        for (auto* output : selected)
        {
            const auto target = output->identity.resolved.getFullPathName();
            Step step { output, {}, -1 };

            // The old file stays reachable under a second name until every output is in place:
            // a hard link where the drive makes one; on drives without links (FAT, exFAT) the
            // file itself is moved aside under that name, and the new one goes in right after.
            if (output->identity.resolved.existsAsFile())
            {
                Temporary backup;
                // The reserved name is created, then unlinked so link() can use it, while the
                // entry stays in the table.
                if (auto created = createTemporaryBeside (output->identity.resolved, backup); created.failed())
                {
                    result = created;
                    break;
                }
                const auto backupPath = backup.file.getFullPathName();
                ::unlink (backupPath.toRawUTF8());
                // With the link, the old content survives under the hidden name after the new file
                // is renamed over the target, and an interrupt removes only that second name.
                if (::link (target.toRawUTF8(), backupPath.toRawUTF8()) == 0)
                {
                    step.backupEntry = backup.entry;
                }
                else
                {
                    // From here on the user's file lives under the hidden name: an interrupt
                    // must not remove it, and the rollback below puts it back.
                    interrupts::forget (backup.entry);
                    if (::rename (target.toRawUTF8(), backupPath.toRawUTF8()) != 0)
                    {
                        result = juce::Result::fail ("cannot replace " + quoted (output->declared) + ": the earlier file cannot be"
                                                     " kept aside until the end (" + errorText (errno) + ")");
                        break;
                    }
                }
                step.backup = backup.file;
            }

            // rename replaces the target in one step, so the name always shows either the old file
            // or the new one.
            if (::rename (output->temporary.getFullPathName().toRawUTF8(), target.toRawUTF8()) != 0)
            {
                auto message = "cannot replace " + quoted (output->declared) + ": " + errorText (errno);
                // After a link the old file is still at the target, so only the link goes; a moved
                // file must be renamed back.
                if (step.backupEntry >= 0)
                    removeTemporary (step.backup, step.backupEntry);
                else if (step.backup != juce::File())
                    message << undo (step);
                result = juce::Result::fail (message);
                break;
            }
            done.push_back (step);
        }

        if (result.failed())
        {
            juce::String notPutBack;
            // Steps are undone newest first; their temporaries have become the published files, so
            // their entries are dropped rather than unlinked.
            for (auto it = done.rbegin(); it != done.rend(); ++it)
            {
                notPutBack << undo (*it);
                interrupts::forget (it->output->temporaryEntry);
                it->output->temporaryEntry = -1;
            }
            if (notPutBack.isNotEmpty())
                result = juce::Result::fail (result.getErrorMessage() + notPutBack);
            // The earlier outputs are back in place, and the ones not reached keep their
            // temporaries for the destructor to remove.
            return;
        }

        juce::Array<juce::File> touchedFolders;
        for (auto& step : done)
        {
            // Every output is in place, so the backups are no longer needed.
            if (step.backup != juce::File())
                ::unlink (step.backup.getFullPathName().toRawUTF8());
            interrupts::forget (step.backupEntry);
            interrupts::forget (step.output->temporaryEntry);
            step.output->temporaryEntry = -1;
            touchedFolders.addIfNotAlreadyThere (step.output->identity.resolved.getParentDirectory());
        }
        // The renames themselves survive a power cut. The files are in place by now, so a
        // failure here can only be told.
        for (const auto& folder : touchedFolders)
            if (auto flushed = durableFile::flushFolder (folder); flushed.failed() && result.wasOk())
                result = juce::Result::fail ("the outputs are in place, but " + flushed.getErrorMessage());
    });

    // Only an interrupt already in progress leads here.
    if (! published)
        return juce::Result::fail ("interrupted");
    return result;
}

OutputFiles::ContentWriter OutputFiles::bytes (const juce::MemoryBlock& data)
{
    // Captures the block by reference: it must outlive the write() call that uses this writer.
    return [&data] (std::unique_ptr<juce::OutputStream>& stream)
    {
        stream->write (data.getData(), data.getSize());
        // The stream records a failed write in the shared outcome, which write() checks after the
        // stream is gone.
        return juce::Result::ok(); // a failure shows in the stream's outcome
    };
}

OutputFiles::ContentWriter OutputFiles::text (const juce::String& content)
{
    return [content] (std::unique_ptr<juce::OutputStream>& stream)
    {
        // Written as UTF-8 without a byte-order mark, with each line break as "\n".
        stream->writeText (content, false, false, "\n");
        return juce::Result::ok();
    };
}
} // namespace tools
