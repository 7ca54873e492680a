// Figure markup for the training views: on the dark tile of the exercise lists and dialogs.
import { figRef } from '../ui/figrefs.js';

export const FIG_BG = '#1A1A1C';

export const figAt = (a, size) => figRef(a, size, FIG_BG);
