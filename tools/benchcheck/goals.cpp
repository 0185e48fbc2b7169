/*
 * Turns a goals document and a benchmark run's JSON into verdicts. Reading validates each goal and
 * stops at the first fault with an exception, and the checking relies on that, for example when it
 * divides by a time unit. Checking groups the result rows by benchmark, takes the median of the
 * wanted figure, divides by a reference if there is one, and compares with the bounds. A figure
 * that cannot be measured does not throw: it becomes a missed verdict with a note. Verdicts point
 * into the goals vector, which must outlive them.
 */
#include "goals.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace clamber::bench {
namespace {

using nlohmann::json;

// Seconds per unit of a time unit, or 0 for anything else.
double secondsPer(const std::string& unit) {
    if (unit == "ns") return 1e-9;
    if (unit == "us") return 1e-6;
    if (unit == "ms") return 1e-3;
    if (unit == "s") return 1;
    return 0;
}

bool isTime(const std::string& figure) { return figure == "real_time" || figure == "cpu_time"; }

// Takes a copy because it sorts. The list must not be empty: the even case reads the element
// before the middle. {10, 40, 20} gives 20 and {10, 20, 30, 40} gives 25.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The figures of one benchmark over its repetitions.
struct Runs {
    // Points into the results document, which has to stay alive and unchanged while this is in
    // use.
    std::vector<const json*> iterations;
    const json* medianRow = nullptr;  // when only aggregates were written
};

// Groups by run_name, which repetitions and their aggregates share, while the name of an aggregate
// row carries a suffix. Results without a benchmark list give an empty map, so each goal then ends
// as a miss.
std::map<std::string, Runs> collect(const json& results) {
    std::map<std::string, Runs> out;
    if (!results.contains("benchmarks") || !results["benchmarks"].is_array()) return out;
    for (const json& row : results["benchmarks"]) {
        if (!row.is_object() || !row.contains("run_name")) continue;
        Runs& r = out[row["run_name"].get<std::string>()];
        const std::string type = row.value("run_type", std::string("iteration"));
        // A row without a run type counts as an iteration. Aggregates other than the median, such
        // as mean or stddev, are dropped, though their benchmark keeps its entry in the map.
        if (type == "iteration") r.iterations.push_back(&row);
        else if (row.value("aggregate_name", std::string()) == "median") r.medianRow = &row;
    }
    return out;
}

// The median of a figure in `unit` (times converted, counters as written);
// nullopt with a note when the runs do not have it.
std::optional<double> figureOf(const Runs& runs, const std::string& figure, const std::string& unit,
                               std::string& note) {
    std::vector<const json*> rows = runs.iterations;
    // The written median is used only when there are no single runs; mixing it in with them would
    // count it as one more repetition.
    if (rows.empty() && runs.medianRow) rows.push_back(runs.medianRow);
    std::vector<double> values;
    for (const json* row : rows) {
        // One failed repetition voids the whole figure; the rest are not averaged around it.
        if (row->contains("error_occurred") && (*row)["error_occurred"].get<bool>()) {
            note = "the benchmark failed: " + row->value("error_message", std::string("no message"));
            return std::nullopt;
        }
        // A counter written as null is not a number and ends here too.
        if (!row->contains(figure) || !(*row)[figure].is_number()) {
            note = "no figure '" + figure + "'";
            return std::nullopt;
        }
        double v = (*row)[figure].get<double>();
        if (isTime(figure)) {
            // Goes through seconds: 20 us wanted in ms is 20 * 1e-6 / 1e-3 = 0.02. The target must
            // be a real time unit, or this divides by 0.
            const double from = secondsPer(row->value("time_unit", std::string("ns")));
            v = v * from / secondsPer(unit);
        }
        values.push_back(v);
    }
    // Happens when a benchmark has only aggregates and none of them is the median.
    if (values.empty()) {
        note = "no runs";
        return std::nullopt;
    }
    return median(values);
}

// Does not return, so callers need no branch after it. The goal's text is added only if it can be
// read, since the goal itself may be the fault: "goals.json: goal 0 ('g'), field 'max': ...".
[[noreturn]] void fault(const std::string& file, size_t index, const json& g, const std::string& field,
                        const std::string& what) {
    std::string name = g.is_object() && g.contains("goal") && g["goal"].is_string()
                           ? " ('" + g["goal"].get<std::string>() + "')"
                           : "";
    throw std::runtime_error(file + ": goal " + std::to_string(index) + name + ", field '" + field +
                             "': " + what);
}

std::string text(const json& g, const char* key, const std::string& file, size_t index, bool required) {
    if (!g.contains(key)) {
        if (required) fault(file, index, g, key, "missing");
        return "";
    }
    // An empty string is refused even for an optional field, so an empty result means that the
    // field was absent.
    if (!g[key].is_string() || g[key].get<std::string>().empty())
        fault(file, index, g, key, "expected a non-empty string");
    return g[key].get<std::string>();
}

// Three significant digits for nonzero values below 0.01 and for values from 1e7 up, otherwise
// four: 0.00123456 becomes 0.00123 and 33.3333 becomes 33.33.
std::string format(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, v != 0 && (v < 0.01 || v >= 1e7) ? "%.3g" : "%.4g", v);
    return buf;
}

}  // namespace

std::vector<Goal> readGoals(const json& doc, const std::string& file) {
    if (!doc.is_object() || !doc.contains("goals") || !doc["goals"].is_array())
        throw std::runtime_error(file + ": field 'goals': expected a list of goals");
    static const char* const kKeys[] = {"goal", "benchmark", "figure", "over", "min", "max", "unit"};
    std::vector<Goal> out;
    size_t index = 0;
    for (const json& g : doc["goals"]) {
        // Checked first because the steps below look up keys in the goal.
        if (!g.is_object()) fault(file, index, g, "", "expected an object");
        // Refusing unknown keys keeps a misspelled field from being silently ignored.
        for (auto it = g.begin(); it != g.end(); ++it)
            if (std::find(std::begin(kKeys), std::end(kKeys), it.key()) == std::end(kKeys))
                fault(file, index, g, it.key(), "unknown field");
        Goal goal;
        goal.goal = text(g, "goal", file, index, true);
        goal.benchmark = text(g, "benchmark", file, index, true);
        goal.figure = text(g, "figure", file, index, true);
        goal.over = text(g, "over", file, index, false);
        goal.unit = text(g, "unit", file, index, true);
        // The second letter tells the two apart: 'i' in "min", 'a' in "max". Both may be given,
        // which makes a range.
        for (const char* bound : {"min", "max"}) {
            if (!g.contains(bound)) continue;
            if (!g[bound].is_number()) fault(file, index, g, bound, "expected a number");
            (bound[1] == 'i' ? goal.min : goal.max) = g[bound].get<double>();
        }
        if (!goal.min && !goal.max) fault(file, index, g, "max", "a goal needs a bound: min or max");
        if (!goal.over.empty() && goal.unit != "x")
            fault(file, index, g, "unit", "a ratio's unit is \"x\"");
        // Counters may carry a free label as their unit, but times are converted to theirs, so it
        // must be one that secondsPer knows.
        if (goal.over.empty() && isTime(goal.figure) && secondsPer(goal.unit) == 0)
            fault(file, index, g, "unit", "a time's unit is ns, us, ms or s");
        out.push_back(std::move(goal));
        ++index;
    }
    return out;
}

std::vector<Verdict> checkGoals(const std::vector<Goal>& goals, const json& results) {
    const std::map<std::string, Runs> runs = collect(results);
    std::vector<Verdict> out;
    for (const Goal& g : goals) {
        bool matched = false;
        for (const auto& [name, r] : runs) {
            if (fnmatch(g.benchmark.c_str(), name.c_str(), 0) != 0) continue;
            matched = true;
            // Starts as a miss; only a measured value within the bounds changes that.
            Verdict v{&g, name, 0, false, ""};
            // A ratio takes both figures in seconds (or as counted).
            const std::string unit = g.over.empty() ? g.unit : "s";
            std::optional<double> value = figureOf(r, g.figure, unit, v.note);
            if (value && !g.over.empty()) {
                // The reference is looked up by its exact name, not as a glob, and has to offer
                // the same figure.
                auto ref = runs.find(g.over);
                std::optional<double> base;
                if (ref == runs.end()) v.note = "reference " + g.over + " not in the results";
                else base = figureOf(ref->second, g.figure, unit, v.note);
                if (base && *base == 0) v.note = "reference " + g.over + " measured 0";
                // Without a usable reference the value is dropped, so the plain figure is not
                // compared with a bound meant for a ratio. This also avoids dividing by 0.
                value = base && *base != 0 ? std::optional(*value / *base) : std::nullopt;
            }
            if (value) {
                v.value = *value;
                // Bounds are inclusive, and one that is absent counts as kept.
                v.met = (!g.min || *value >= *g.min) && (!g.max || *value <= *g.max);
            }
            out.push_back(std::move(v));
        }
        // Keeps a renamed or removed benchmark from making its goal vanish from the report.
        if (!matched) out.push_back({&g, "", 0, false, "no benchmark '" + g.benchmark + "' in the results"});
    }
    return out;
}

std::string describe(const Verdict& v) {
    const Goal& g = *v.goal;
    std::string bound;
    if (g.min) bound += ">= " + format(*g.min);
    if (g.max) bound += std::string(bound.empty() ? "" : ", ") + "<= " + format(*g.max);
    std::string figure = g.figure + (g.over.empty() ? "" : " / " + g.over);
    // A note is set only when there is no value, so a dash stands in for the default 0.
    std::string value = v.note.empty() ? format(v.value) : "-";
    char line[512];
    // The widths pad short columns but do not cut long ones; a line beyond the buffer is truncated
    // at 511 characters.
    std::snprintf(line, sizeof line, "%-5s %-34s %-40s %10s %-11s %s %s", v.met ? "met" : "MISS",
                  (v.benchmark.empty() ? g.benchmark : v.benchmark).c_str(), figure.c_str(), value.c_str(),
                  g.unit.c_str(), bound.c_str(), v.note.empty() ? "" : ("(" + v.note + ")").c_str());
    return line;
}

}  // namespace clamber::bench
