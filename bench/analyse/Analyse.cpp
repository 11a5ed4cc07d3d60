// analyse <picture> <options.ini> [runs] [records.tsv] [masks.txt]
// Runs the whole analysis headlessly, as the main window's run does: the options file is
// loaded into the options form and parsed, the picture is loaded into a fresh analysed picture
// and analysed, runs times (default 1). Prints a header and one TSV line per run: the seconds
// of loading and of every pipeline step, the total, the peak resident memory of the process
// so far (MB), the number of included objects and their summed area. With a records file, the
// last run's records are written to it, one line each with every measure in full precision, so
// that two builds can be compared bit for bit. With a masks file, the last run's objects are
// written to it too: a line "x0 y0 width height" each, then its mask, a row a line, '#' set.
// The step times come from the progress values the pipeline reports: a step ends when the
// value that follows it first arrives. ANALYSE_WORKERS=N runs the steps on N workers instead
// of one per processor of the process.

#include "analysis/AnalysisHost.h"
#include "analysis/AnalysisImage.h"
#include "analysis/ParallelSteps.h"
#include "bench/TextFileOutput.h"
#include "options/FormOptions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Services.h"
#include "platform/core/String.h"
#include "platform/ui/ExtControls.h"
#include "support/FormState.h"
#include "support/Language.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace
{

using TClock = std::chrono::steady_clock;

// Each step with the progress value that first arrives once it is done; 0 marks the run's end.
struct TStep
{
    const char* Name;
    int EndsAt;
};

constexpr TStep Steps[] = {
    {"region", 7},     {"background", 31}, {"absdiff", 32}, {"mean", 33},    {"median", 35},
    {"threshold", 36}, {"prepass", 37},    {"final", 38},   {"label", 39},   {"separation", 61},
    {"records", 62},   {"border", 63},     {"measure", 89}, {"classify", 0},
};

// Records when each progress value first arrives.
class TTimingHost : public IAnalysisHost
{
public:
    void SetProgress(int value) override { reports_.emplace_back(value, TClock::now()); }
    TProgressBar* ProgressBar() override { return nullptr; }
    void SetThresholdInfo(const String& text) override { threshold_ = text; }
    String ThresholdInfo() const override { return threshold_; }
    void ShowStatusText(const String&) override {}

    void Start()
    {
        reports_.clear();
        start_ = TClock::now();
    }
    // Seconds of every step; NaN for a step whose end never came.
    std::vector<double> StepSeconds(TClock::time_point end) const
    {
        std::vector<double> seconds;
        TClock::time_point previous = start_;
        for (const TStep& step : Steps)
        {
            const TClock::time_point* at = step.EndsAt == 0 ? &end : FirstReport(step.EndsAt);
            if (!at)
            {
                seconds.push_back(NAN);
                continue;
            }
            seconds.push_back(std::chrono::duration<double>(*at - previous).count());
            previous = *at;
        }
        return seconds;
    }

private:
    const TClock::time_point* FirstReport(int value) const
    {
        for (const auto& report : reports_)
            if (report.first == value)
                return &report.second;
        return nullptr;
    }

    std::vector<std::pair<int, TClock::time_point>> reports_;
    TClock::time_point start_;
    String threshold_;
};

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One line per record: position, status and every measure, printed so that equal text means
// equal bits.
void PrintRecord(const TObjectRecord& r, std::FILE* file)
{
    std::fprintf(file, "%d\t%d\t%d", r.ID, r.Status, r.TouchesBorder ? 1 : 0);
    for (const TRecordMeasure<float>& measure : TObjectRecord::FloatMeasures)
        std::fprintf(file, "\t%.9g", r.*measure.Field);
    for (const TRecordMeasure<double>& measure : TObjectRecord::DoubleMeasures)
        std::fprintf(file, "\t%.17g", r.*measure.Field);
    std::fprintf(file, "\n");
}

bool WriteRecords(const TObjectRecordList& records, const char* path)
{
    return WriteTextFileAtomic(path,
                               [&](std::FILE* file)
                               {
                                   for (int i = 0; i < records.Items.Count(); ++i)
                                       PrintRecord(*records.Record(i), file);
                               });
}

bool WriteMasks(const TAnalysisDataList& objects, const char* path)
{
    return WriteTextFileAtomic(path,
                               [&](std::FILE* file)
                               {
                                   for (const auto& object : objects)
                                   {
                                       std::fprintf(file, "%d %d %d %d\n", object->X0, object->Y0,
                                                    object->Width, object->Height);
                                       for (int y = 0; y < object->Height; ++y)
                                       {
                                           for (int x = 0; x < object->Width; ++x)
                                               std::fputc(object->Mask[x][y] ? '#' : '.', file);
                                           std::fputc('\n', file);
                                       }
                                   }
                               });
}

double Seconds(TClock::time_point from, TClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The program's messages (a picture that cannot be read, with the decoder's reason) go to
// stderr instead of a dialog.
class TStderrMessages : public IMessageBoxService
{
public:
    int MessageBox(const String& text, const String& caption, int flags) override
    {
        std::fprintf(stderr, "analyse: %s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
        return DefaultButtonFor(flags);
    }
    void ShowMessage(const String& text) override
    {
        std::fprintf(stderr, "analyse: %s\n", ToUtf8(text).c_str());
    }
};

int Run(int argc, char** argv);

} // namespace

int main(int argc, char** argv)
{
    TStderrMessages messages;
    SetMessageBoxService(&messages);
    try
    {
        return Run(argc, argv);
    }
    catch (const Exception& e)
    {
        std::fprintf(stderr, "analyse: %s\n", e.what());
    }
    catch (const std::exception& e) // memory that ran out outside our own guards
    {
        std::fprintf(stderr, "analyse: %s\n", e.what());
    }
    return 1;
}

namespace
{
int Run(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr,
                     "usage: analyse <picture> <options.ini> [runs] [records.tsv] [masks.txt]\n");
        return 2;
    }
    const String picture = FromFileName(argv[1]);
    const String options = FromFileName(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    if (const char* workers = std::getenv("ANALYSE_WORKERS"))
        AnalysisWorkers = std::max(0, std::atoi(workers));

    FormLanguage = new TFormLanguage(nullptr);
    FormOptions = new TFormOptions(nullptr);
    if (!LoadFormStateFromIni(FormOptions, 1, options))
    {
        std::fprintf(stderr, "analyse: cannot read the options file %s\n", argv[2]);
        return 1;
    }
    FormOptions->OptionsFromControls();
    TTimingHost host;
    AnalysisHost = &host;
    TImage control(nullptr);

    std::printf("run\tload");
    for (const TStep& step : Steps)
        std::printf("\t%s", step.Name);
    std::printf("\ttotal\tpeak_mb\tobjects\tincluded_area\tthreshold\n");
    int failures = 0;
    for (int run = 1; run <= runs; ++run)
    {
        AnalysisAbortFlag = 0;
        const TClock::time_point begin = TClock::now();
        auto image = std::make_unique<TAnalysisImage>(&control, 1, picture);
        if (image->LoadFailed)
        {
            std::fprintf(stderr, "analyse: cannot load the picture %s\n", argv[1]);
            return 1;
        }
        host.Start();
        const TClock::time_point loaded = TClock::now();
        // The main window cuts its working data to the analysis region before the run.
        image->WorkData->ApplyAnalysisRegion();
        if (!AnalyseWithinMemory(*image))
            return 1;
        const TClock::time_point end = TClock::now();

        std::printf("%d\t%.4f", run, Seconds(begin, loaded));
        for (double seconds : host.StepSeconds(end))
            std::printf("\t%.4f", seconds);
        const int objects = image->Records->CountIncluded();
        std::printf("\t%.4f\t%.1f\t%d\t%.0f\t%s\n", Seconds(begin, end), PeakMegabytes(), objects,
                    image->Records->TotalIncludedSize(), ToUtf8(host.ThresholdInfo()).c_str());
        std::fflush(stdout);
        // A run that ends without any record would mean the pipeline stopped early.
        if (image->Records->Items.Count() == 0 || image->Records->Record(0)->OrigStatus < 0)
            ++failures;
        if (run == runs && argc > 4 && !WriteRecords(*image->Records, argv[4]))
        {
            std::fprintf(stderr, "analyse: cannot write the records to %s\n", argv[4]);
            ++failures;
        }
        if (run == runs && argc > 5 && !WriteMasks(*image->Objects, argv[5]))
        {
            std::fprintf(stderr, "analyse: cannot write the masks to %s\n", argv[5]);
            ++failures;
        }
    }
    AnalysisHost = nullptr;
    return failures == 0 ? 0 : 1;
}
} // namespace
