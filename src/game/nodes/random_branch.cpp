// RandomBranch: fires one of its outputs at random, each by its weight.
//
//   {"id": "tier", "type": "RandomBranch", "options": {"weights": [70, 25, 5]}}
//
// makes the flow outputs "Out0", "Out1", "Out2", taken 70, 25 and 5 times in
// a hundred; "Index" gives the output taken last (-1 before the first). The
// draw comes from the game's generator, so a seeded run takes the same ways.
#include "engine/graph/graph.h"
#include "engine/services/random.h"

namespace clamber {

class RandomBranch : public FlowControlNode {
public:
    void configure(const NodeOptions& o) override {
        for (auto& [k, v] : o.raw().items())
            if (k != "weights") throw FieldError("unknown option '" + k + "'");
        const json* w = o.has("weights") ? &o.raw()["weights"] : nullptr;
        if (!w || !w->is_array() || w->empty() || w->size() > 32)
            throw FieldError("option 'weights' must be a list of 1 to 32 whole numbers");
        weights_.clear();
        total_ = 0;
        for (const json& v : *w) {
            if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1000000)
                throw FieldError("option 'weights': each weight is a whole number from 0 to 1000000");
            weights_.push_back(v.get<int>());
            total_ += weights_.back();
        }
        if (total_ <= 0) throw FieldError("option 'weights': at least one weight must be above 0");
    }
    void registerPorts() override {
        // A node made without options (the node list) has one way.
        if (weights_.empty()) {
            weights_ = {1};
            total_ = 1;
        }
        for (size_t k = 0; k < weights_.size(); ++k) outs_.push_back(&addFlowOutput("Out" + std::to_string(k)));
        addValueOutput<int>("Index", [this] { return last_; });
        addFlowInput("In", [this](Flow f) {
            int roll = random().range(1, total_);
            size_t k = 0;
            while (roll > weights_[k]) roll -= weights_[k++];
            last_ = static_cast<int>(k);
            outs_[k]->call(f);
        });
    }

private:
    std::vector<int> weights_;
    int total_ = 0;
    int last_ = -1;
    std::vector<FlowOutPort*> outs_;
};

CLAMBER_NODE(RandomBranch, "Flow", "Random Branch", "Fires one output at random, each as often as its weight says");

}  // namespace clamber
