/*
 * Adds two command line tools to the application: one lists the registered graph nodes with their
 * ports, the other prints a graph in dot form. A file-level object registers both during static
 * initialisation. The listing makes one instance of each node type to ask it for its ports, and
 * needs no world.
 */
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/graph/graph.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"

namespace clamber {

std::string describePorts(const Node& n) {
    std::string out;
    for (const auto& p : n.ports()) {
        if (!out.empty()) out += ", ";
        out += p.name + "(" + std::string(portKindName(p.kind));
        // Only value ports show a type, as in "Name(kind type)"; the others read "Name(kind)".
        if (p.kind == PortKind::ValueIn || p.kind == PortKind::ValueOut) out += " " + p.type.name();
        out += ")";
    }
    return out;
}

std::string nodeListing() {
    std::string out;
    json none = json::object();
    for (const NodeType* t : NodeRegistry::instance().all()) {
        std::unique_ptr<Node> n = t->make();
        try {
            n->configure(NodeOptions(none, nullptr));
        } catch (const std::exception&) {
            // Required options (a channel) are absent here; list the fixed ports.
        }
        // Runs even after configure() threw. A failure here costs only the ports not yet added,
        // since the node's line is still written below.
        try {
            n->registerPorts();
        } catch (const std::exception& e) {
            logError(t->className + ": " + e.what());
        }
        out += t->className + "\t" + t->category + "\t" + describePorts(*n) + "\n";
    }
    return out;
}

namespace {

int listNodesTool(const std::vector<std::string>&, World&) {
    std::cout << nodeListing();
    return 0;
}

int graphDotTool(const std::vector<std::string>& args, World& world) {
    const std::string& file = args.at(0);
    try {
        std::shared_ptr<GraphDef> def;
        std::error_code ec;
        // A file on disk is read directly; any other name goes through the assets. The error_code
        // form reports a failed lookup as "not a file" instead of throwing.
        if (std::filesystem::is_regular_file(file, ec)) {
            std::ifstream in(file);
            json j = json::parse(in, nullptr, false);
            if (j.is_discarded()) throw ContentError(file, "", "", "not valid JSON");
            def = GraphDef::fromJson(j, file, &world.assets());
        } else {
            def = world.assets().load<GraphDef>(file);
        }
        std::cout << graphToDot(*def, &world.assets());
        return 0;
    } catch (const std::exception& e) {
        logError(e.what());
        return 1;
    }
}

struct RegisterGraphTools {
    RegisterGraphTools() {
        addAppTool("--list-nodes", "", "print every graph node with its category and ports, then stop",
                   listNodesTool);
        addAppTool("--graph-dot", "FILE", "print the graph FILE in Graphviz's dot language, then stop",
                   graphDotTool);
    }
} registerGraphTools;

}  // namespace
}  // namespace clamber
