#include "app/firstrun/aphorisms.h"

namespace zq::app {

// Only sayings whose attribution is documented in the author's own work,
// letters or recorded talks.
const std::array<Aphorism, 19> kAphorisms = {{
    {"The first principle is that you must not fool yourself, and you are the easiest person to fool.",
     "Richard Feynman"},
    {"If I have seen further it is by standing on the shoulders of Giants.", "Isaac Newton"},
    {"Nothing in life is to be feared, it is only to be understood.", "Marie Curie"},
    {"The unexamined life is not worth living.", "Socrates"},
    {"Ignorance more frequently begets confidence than does knowledge.", "Charles Darwin"},
    {"The important thing is not to stop questioning. Curiosity has its own reason for existing.",
     "Albert Einstein"},
    {"The fundamental cause of the trouble is that in the modern world the stupid are cocksure while the "
     "intelligent are full of doubt.",
     "Bertrand Russell"},
    {"Doubt is not a pleasant condition, but certainty is absurd.", "Voltaire"},
    {"If a man will begin with certainties, he shall end in doubts; but if he will be content to begin with "
     "doubts, he shall end in certainties.",
     "Francis Bacon"},
    {"If you would be a real seeker after truth, it is necessary that at least once in your life you doubt, "
     "as far as possible, all things.",
     "Rene Descartes"},
    {"All truths are easy to understand once they are discovered; the point is to discover them.",
     "Galileo Galilei"},
    {"Extraordinary claims require extraordinary evidence.", "Carl Sagan"},
    {"In the fields of observation chance favors only the prepared mind.", "Louis Pasteur"},
    {"When you know a thing, to hold that you know it; and when you do not know a thing, to allow that you "
     "do not know it - this is knowledge.",
     "Confucius"},
    {"The saddest aspect of life right now is that science gathers knowledge faster than society gathers "
     "wisdom.",
     "Isaac Asimov"},
    {"Equipped with his five senses, man explores the universe around him and calls the adventure Science.",
     "Edwin Hubble"},
    {"All men by nature desire to know.", "Aristotle"},
    {"What do I know?", "Michel de Montaigne"},
    {"I think it's much more interesting to live not knowing than to have answers which might be wrong.",
     "Richard Feynman"},
}};

}  // namespace zq::app
